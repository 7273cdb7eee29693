#pragma once

#include "koGridColumn.h"
#include "koGridExport.h"

#include <QListView>

#include <functional>

class DataSet;
class DataSource;
class GridDataModel;

// A card view: one card per record, a row of caption and value per visible column; pictures are drawn in a box,
// memo text wraps over a few lines. The focused card and the dataset's cursor follow each other.
class KOGRID_EXPORT GridCardView : public QListView
{
    Q_OBJECT

public:
    explicit GridCardView(QWidget *parent = nullptr);
    ~GridCardView() override;

    void SetDataSource(DataSource *source);
    DataSet *GetDataSet() const;
    GridDataModel *DataModel() const { return m_data; }
    GridColumn &AddColumn(const GridColumn &column);
    int ColumnCount() const;
    GridColumn &Column(int index);

    void SetCardWidth(int width);
    int CardWidth() const { return m_cardWidth; }
    int FocusedRow() const;
    void FocusRow(int row);

    std::function<void(int row)> onCardDblClick;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class GridCardDelegate;
    void FollowDataSet();

    GridDataModel *m_data;
    int m_cardWidth = 260;
    bool m_following = false;
};
