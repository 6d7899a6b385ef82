// "数据库设置…": the connection string kept only on OK and never with a password, the
// connection test and the local import telling what happened, the button's place.
#include "../store/OfficeFixture.h"
#include "DatabaseSettingsDialog.h"
#include "HistoryGrid.h"
#include "HistoryGridModel.h"
#include "StoreSettings.h"
#include "WindowSession.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString PasswordRefused = QStringLiteral("连接字符串中不能包含密码，请使用密码文件。");
const QString NextStart = QStringLiteral("设置将在下次启动程序时生效。");
const QString Unreachable = QStringLiteral("host=/nonexistent-folder dbname=x");

// The dialog over per-user settings of the test's own folder, no window started.
struct Settings : WindowSession {
    std::unique_ptr<DatabaseSettingsDialog> dialog;

    explicit Settings(const QString& stored = {}) {
        StoreSettings::setConnection(stored);
        dialog = std::make_unique<DatabaseSettingsDialog>(dbPath, dialogs);
        dialog->show();
    }
    QLineEdit* connection() const { return named<QLineEdit>(QStringLiteral("连接字符串")); }
    void type(const QString& text) const {
        connection()->clear();
        QTest::keyClicks(connection(), text);
    }
};

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void passwordIsRefused_data();
    void passwordIsRefused();
    void closing_data();
    void closing();
    void testConnection_data();
    void testConnection();
    void importAsksFirstAndTellsTheFailure();
    void officeServer();
    void windowOnTheServer();
    void buttonHasItsOwnPlace_data();
    void buttonHasItsOwnPlace();
};

void SettingsTest::passwordIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("keyword") << "host=db.example user=clerk1 password=secret";
    QTest::newRow("keyword in capitals, spaced") << "host=db.example PassWord = secret";
    QTest::newRow("quoted value") << "host=db.example password='se cr\\'et' user=clerk1";
    QTest::newRow("URI user:password@") << "postgresql://clerk1:secret@db.example/quillmarsh";
    QTest::newRow("URI query") << "postgres://db.example/quillmarsh?user=clerk1&password=secret";
}

// Neither OK nor the buttons that reach the server take a string with a password.
void SettingsTest::passwordIsRefused() {
    QFETCH(QString, typed);
    Settings s(QStringLiteral("service=old"));
    s.type(typed);
    s.dialogs.okCancel.enqueue(true);
    for (const QString& button :
         {QStringLiteral("确   定"), QStringLiteral("测试连接"), QStringLiteral("导入本机记录")})
        click(button);
    QCOMPARE(s.dialogs.allTexts(), QStringList(3, PasswordRefused));
    QVERIFY(s.dialog->isVisible());
    QCOMPARE(StoreSettings::connection(), QStringLiteral("service=old"));
}

void SettingsTest::closing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    const auto row = [](const char* name, const char* before, const char* typed, const char* kept,
                        const QString& button = QStringLiteral("确   定")) {
        QTest::newRow(name) << button << QString(before) << QString(typed) << QString(kept);
    };
    const char* keywords = "host=db port=5432 dbname=q user=c1 sslmode=verify-full";
    row("keywords", "", keywords, keywords);
    row("outer blanks dropped", "", "  service=q ", "service=q");
    row("URI with a port", "", "postgresql://c1@db:5432/q", "postgresql://c1@db:5432/q");
    row("back to the local file", "service=q", "", "");
    row("unchanged, nothing told", "service=q", "service=q", "service=q");
    row("cancel", "service=q", "service=new", "service=q", QStringLiteral("取   消"));
}

// OK keeps a changed string and says when it counts; Cancel keeps the old one.
void SettingsTest::closing() {
    QFETCH(QString, button);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Settings s(before);
    // The program's one settings file, beside the calibration; never the clerk's own.
    const QSettings program(QStringLiteral("Velkordan"), QStringLiteral("Velkordan"));
    QVERIFY(program.fileName().startsWith(s.folder.path()));
    QCOMPARE(s.connection()->text(), before);
    s.type(typed);
    click(button);
    QVERIFY(!s.dialog->isVisible());
    QCOMPARE(QSettings(program.fileName(), QSettings::NativeFormat)
                 .value(QStringLiteral("Database/Connection"))
                 .toString(),
             kept);
    QCOMPARE(s.dialogs.allTexts(), kept == before ? QStringList{} : QStringList{NextStart});
}

void SettingsTest::testConnection_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("inDetails");
    const QString failed = QStringLiteral("连接失败");
    QTest::newRow("unreachable server") << Unreachable << failed << "/nonexistent-folder";
    // The password is in the service file, as a clerk keeps it; it must not be shown.
    QTest::newRow("service with a password") << "service=q" << failed << "/nonexistent-folder";
    QTest::newRow("empty: the local file") << "" << "连接字符串为空" << "";
}

void SettingsTest::testConnection() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, inDetails);
    Settings s;
    const QString serviceFile = s.folder.file(QStringLiteral("pg_service.conf"));
    QVERIFY(TestFolder::write(serviceFile, "[q]\nhost=/nonexistent-folder\n"
                                           "dbname=quillmarsh\nuser=clerk1\npassword=secret\n"));
    qputenv("PGSERVICEFILE", serviceFile.toLocal8Bit());
    s.type(typed);
    click(QStringLiteral("测试连接"));
    qunsetenv("PGSERVICEFILE");

    QCOMPARE(s.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown& told = s.dialogs.shown[0];
    const QString all = told.text + u'\n' + told.details;
    QVERIFY2(told.text.startsWith(message) && told.details.contains(inDetails), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("secret")), qPrintable(all));
    QVERIFY(!QGuiApplication::overrideCursor()); // the busy cursor is gone again
    QVERIFY(s.dialog->isVisible());
    QCOMPARE(StoreSettings::connection(), QString()); // testing keeps nothing
}

// Only a typed server can be imported into; the clerk is asked first, and a server that
// cannot be reached is told as a database error naming it.
void SettingsTest::importAsksFirstAndTellsTheFailure() {
    Settings s;
    auto* import = named(QStringLiteral("导入本机记录"));
    s.type(QStringLiteral("   "));
    QVERIFY(!import->isEnabled());
    s.type(Unreachable);
    QVERIFY(import->isEnabled());

    const QString question = QStringLiteral("将本机数据库中的历史记录和格式复制到服务器？");
    s.dialogs.okCancel.enqueue(false);
    click(import);
    QCOMPARE(s.dialogs.allTexts(), QStringList{question});

    s.dialogs.clear();
    s.dialogs.okCancel.enqueue(true);
    click(import);
    QCOMPARE(s.dialogs.allTexts(), (QStringList{question, Messages::databaseOpenError()}));
    QVERIFY2(s.dialogs.shown[1].details.contains(QStringLiteral("/nonexistent-folder")),
             qPrintable(s.dialogs.shown[1].details));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(StoreSettings::connection(), QString());
}

// On a server made by the setup script: the test says so, and the import copies the local
// records once, to the server and not the other way.
void SettingsTest::officeServer() {
    OfficeFixture office;
    NEED_OFFICE(office);
    Settings s;
    Form form;
    for (const QString& text : {QStringLiteral("I-1"), QStringLiteral("I-2")}) {
        form.setText(0, text);
        int ord = 0;
        QVERIFY(DataBase(s.dbPath).SaveHistoryRecord(form, Mode::Import, ord));
    }
    s.type(office.conninfo(QStringLiteral("clerk1")));
    click(QStringLiteral("测试连接"));
    s.dialogs.okCancel << true << true;
    click(QStringLiteral("导入本机记录"));
    click(QStringLiteral("导入本机记录"));
    const QStringList told = s.dialogs.messages();
    QCOMPARE(told.size(), 3);
    QVERIFY2(told[0].startsWith(QStringLiteral("连接成功：PostgreSQL")), qPrintable(told[0]));
    QVERIFY2(told[1].startsWith(QStringLiteral("已导入2条记录、")), qPrintable(told[1]));
    QCOMPARE(told[2], QStringLiteral("已导入0条记录、0个格式。"));
    QCOMPARE(
        office.count(QStringLiteral("SELECT COUNT(DISTINCT Ord) FROM \"进口\" WHERE Ord >= 0")), 2);
}

void SettingsTest::buttonHasItsOwnPlace_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("800×600") << QSize(800, 600);
    QTest::newRow("1024×768") << QSize(1024, 768);
    QTest::newRow("1920×1080") << QSize(1920, 1080);
}

// Below "设置底图…", inside the view, over no other control; it opens the dialog modal.
void SettingsTest::buttonHasItsOwnPlace() {
    QFETCH(QSize, screen);
    WindowSession s;
    s.start(screen);
    StoreSettings::setConnection(QStringLiteral("service=office")); // for the next start
    QAbstractButton* button = named(QStringLiteral("数据库设置…"));
    QVERIFY(button && button->isVisible());
    const QRect place = button->geometry();
    QVERIFY(button->parentWidget()->rect().contains(place));
    for (QWidget* other :
         button->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != button && other->isVisible())
            QVERIFY2(!other->geometry().intersects(place),
                     qPrintable(other->accessibleName() + u' ' + other->metaObject()->className()));
    QVERIFY(place.top() >= named(QStringLiteral("设置底图…"))->geometry().bottom());

    QString opened;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<DatabaseSettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        opened =
            dialog->windowTitle() + u' ' + named<QLineEdit>(QStringLiteral("连接字符串"))->text();
        dialog->reject();
    });
    click(button);
    QCOMPARE(opened, QStringLiteral("数据库设置 service=office"));
}

// The window on the office server, as two clerks use it: a record saved with Ctrl+S lands
// on the server for both, the typed form is each clerk's own, and the recovery copy stays
// in the clerk's local file.
void SettingsTest::windowOnTheServer() {
    OfficeFixture office;
    NEED_OFFICE(office);
    WindowSession one;
    StoreSettings::setConnection(office.conninfo(QStringLiteral("clerk1")));
    one.start();
    QTest::keyClicks(one.box(3), QStringLiteral("NINGBO 3"));
    QTest::keyClick(one.box(3), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(one.dialogs.messages(), QStringList{QStringLiteral("报关单内容已存入历史记录！")});
    QTest::keyClick(one.mf.get(), Qt::Key_F1);
    one.selectTab("SST", 0);
    QCOMPARE(one.shown(3), QStringLiteral("NINGBO 3"));
    QTRY_VERIFY(QFileInfo::exists(one.dbPath)); // the recovery copy's own file
    one.close();
    QCOMPARE(office.count(QStringLiteral("SELECT COUNT(*) FROM 进口 WHERE Ord = 0")), 1);
    QCOMPARE(office.count(QStringLiteral("SELECT COUNT(*) FROM 进口 WHERE Ord = -1 AND Clerk = "
                                         "'clerk1'")),
             1);

    WindowSession two;
    StoreSettings::setConnection(office.conninfo(QStringLiteral("clerk2")));
    two.start();
    QVERIFY(two.shown(3).isEmpty());
    two.selectTab("SST", 1);
    QCOMPARE(two.mf->historyGrid().gridModel().rows(), 2); // the header and clerk1's record
    QVERIFY(two.dialogs.messages().isEmpty());
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
