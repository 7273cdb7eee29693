// The baseline program of bench_shells: a plain Qt program that opens a database, reads a row and shows a
// dialog, then ends. Arguments: "sqlite" FILE [SECOND-FILE], or "pg" SOCKET-FOLDER DATABASE [SECOND-DATABASE]; with
// a second database it opens that one as well, on a connection of its own, as the shell opens its Data and Internal
// databases.
#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    const bool sqlite = arguments[1] == QLatin1String("sqlite");
    const QString second = arguments.value(sqlite ? 3 : 4);
    int rows = 0;
    {
        QSqlDatabase db;
        if (sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            db.setDatabaseName(arguments[2]);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
            db.setHostName(arguments[2]);
            db.setDatabaseName(arguments.value(3));
        }
        if (!db.open())
            return 1;
        QSqlDatabase other;
        if (!second.isEmpty()) {
            other = QSqlDatabase::cloneDatabase(db, QStringLiteral("second"));
            other.setDatabaseName(second);
            if (!other.open())
                return 1;
        }
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT ID, UserPass FROM tblSznUsers WHERE UserName = 'admin'"));
        while (query.next())
            ++rows;
        QDialog dialog;
        auto *form = new QFormLayout(&dialog);
        form->addRow(QStringLiteral("Jméno uživatele"), new QLineEdit(&dialog));
        form->addRow(QStringLiteral("Heslo"), new QLineEdit(&dialog));
        dialog.show();
        QCoreApplication::processEvents();
    }
    return rows == 1 ? 0 : 1;
}
