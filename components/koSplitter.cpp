/*
 * Keeps the size of one pane, the split control, in the settings store under a key built from the
 * form saver's key. Drags, resizes and hiding refresh a remembered position through WholePosition.
 * WholePosition stops updating once the pane count drops below the most ever held, so a save made
 * while the window is being taken apart still writes the size from the full layout. Loaded
 * attaches a form saver and reads the stored size. The saver's Destroying signal triggers a last
 * save and detaches it.
 */
#include "koSplitter.h"

#include "koSettingsStore.h"

#include <QtDebug>

namespace {

const QString PositionValue = QStringLiteral("Position");
const QString LayoutName = QStringLiteral("Default");

} // namespace

TkoSplitter::TkoSplitter(QWidget *aParent)
    : TkoSplitter(Qt::Horizontal, aParent)
{
}

TkoSplitter::TkoSplitter(Qt::Orientation aOrientation, QWidget *aParent)
    : QSplitter(aOrientation, aParent)
{
    // Each move of a handle saves the position at once.
    connect(this, &QSplitter::splitterMoved, this, [this] { SavePosition(); });
}

TkoSplitter::~TkoSplitter()
{
    SavePosition();
}

void TkoSplitter::SetFormSaver(TkoFormSaver *aFormSaver)
{
    if (m_formSaver == aFormSaver)
        return;
    // Dropping the old connection first keeps a replaced saver's Destroying from reaching this
    // splitter.
    disconnect(m_formSaverConnection);
    m_formSaver = aFormSaver;
    if (aFormSaver)
        m_formSaverConnection = connect(aFormSaver, &TkoFormSaver::Destroying, this,
                                        &TkoSplitter::FormSaverDestroying, Qt::DirectConnection);
}

void TkoSplitter::FormSaverDestroying()
{
    SavePosition();
    SetFormSaver(nullptr);
}

int TkoSplitter::SplitIndex() const
{
    if (count() == 0)
        return -1;
    // The split control is pane 0 for First and the last pane for Last.
    return SplitControlPane == SplitControl::First ? 0 : count() - 1;
}

int TkoSplitter::Position() const
{
    const int index = SplitIndex();
    return index < 0 ? -1 : sizes().at(index);
}

void TkoSplitter::SetPosition(int aPosition)
{
    const int index = SplitIndex();
    if (index < 0 || aPosition < 0)
        return;
    // The split control keeps its size when the splitter is resized (also when it is sized only later, when
    // the form is shown); the others take up the change.
    QList<int> newSizes = sizes();
    int others = 0;
    for (int i = 0; i < count(); ++i) {
        if (i == index)
            continue;
        others += newSizes[i];
        const QSizePolicy policy = widget(i)->sizePolicy();
        // Panes without a stretch factor get 1 and the split control 0, so later resizes go to the
        // other panes.
        if ((orientation() == Qt::Horizontal ? policy.horizontalStretch() : policy.verticalStretch()) == 0)
            setStretchFactor(i, 1);
    }
    setStretchFactor(index, 0);
    const int total = others + newSizes[index];
    // The other panes share what is left in proportion, at least one pixel each. With sizes 100,
    // 300, 200, index 0 and position 150, the total is 600 and rest is 450, so the others become
    // 270 and 180.
    const int rest = std::max(total - aPosition, count() - 1);
    for (int i = 0; i < count(); ++i) {
        if (i != index)
            newSizes[i] = others > 0 ? std::max(1, int(qint64(newSizes[i]) * rest / others)) : 1;
    }
    newSizes[index] = aPosition;
    setSizes(newSizes);
    // Records the new size as the position to save.
    WholePosition();
}

int TkoSplitter::WholePosition()
{
    m_mostPanes = std::max(m_mostPanes, count());
    // Fewer panes than ever held means panes are being deleted, so the last full-layout position
    // is kept.
    if (count() < m_mostPanes)
        return -1;
    m_position = Position();
    return m_position;
}

void TkoSplitter::resizeEvent(QResizeEvent *aEvent)
{
    QSplitter::resizeEvent(aEvent);
    WholePosition();
}

void TkoSplitter::hideEvent(QHideEvent *aEvent)
{
    // a closing window hides its panes before it deletes them
    WholePosition();
    QSplitter::hideEvent(aEvent);
}

QString TkoSplitter::PositionKey() const
{
    if (!m_formSaver || !AutoLoadSavePosition || SplitIndex() < 0)
        return QString();
    const QString formKey = m_formSaver->RegKey();
    if (formKey.isEmpty())
        return QString();
    // The key is the form key, then the object name, then "\Default\".
    return formKey + objectName() + u'\\' + LayoutName + u'\\';
}

void TkoSplitter::LoadPosition()
{
    try {
        const QString key = PositionKey();
        if (key.isEmpty())
            return;
        TkoSettingsStore store;
        if (store.ValueExists(key, PositionValue))
            SetPosition(store.ReadInteger(key, PositionValue, Position()));
    } catch (const std::exception &e) {
        qWarning() << "The position of" << objectName() << "was not read:" << e.what();
    }
}

void TkoSplitter::SavePosition()
{
    // With a pane already gone (the window is being destroyed), the position it had with all of them.
    WholePosition();
    const int position = m_position;
    if (position < 0)
        return;
    try {
        const QString key = PositionKey();
        if (key.isEmpty())
            return;
        TkoSettingsStore store;
        store.WriteInteger(key, PositionValue, position);
    } catch (const std::exception &e) {
        qWarning() << "The position of" << objectName() << "was not saved:" << e.what();
    }
}

void TkoSplitter::Loaded()
{
    if (!m_formSaver)
        SetFormSaver(TkoFormSaver::FindFor(this));
    LoadPosition();
}

