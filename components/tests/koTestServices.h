#pragma once

#include <koNullServices.h>
#include <koCustomModule.h>

#include <QStringList>

#include <functional>

// Application services for the component tests: TableOpen hands out what the test's factory makes and
// records the request; messages are recorded; everything else does nothing.
class TkoTestServices : public TkoNullServices
{
public:
    struct Message {
        QString caption;
        QString text;
        TkoMsgDlgType type;
        TkoMsgDlgButtons buttons;
    };

    std::function<std::unique_ptr<DataSet>()> TableFactory;
    QStringList TableRequests; // "<caller>:<module>:<table>"
    QList<Message> Messages;

    std::unique_ptr<DataSet> TableOpen(TkoCustomModule *aCaller, const QString &aModuleName,
                                       const QString &aTableName) override
    {
        TableRequests.append(QStringLiteral("%1:%2:%3")
                                 .arg(aCaller ? aCaller->objectName() : QString(), aModuleName, aTableName));
        return TableFactory ? TableFactory() : nullptr;
    }
    TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                              TkoMsgDlgButtons aButtons) override
    {
        Messages.append({aCaption, aText, aType, aButtons});
        return mrOk;
    }
};
