#include "ui/aboutbox.h"

#include "ui_test_support.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using ui_test::child;

class AboutboxTest : public QObject {
    Q_OBJECT

  private slots:
    void showsTheProgramAndItsPublisher() {
        ui::aboutbox box;
        box.show();
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QVERIFY(child<QLabel>(&box, QStringLiteral("Label3"))
                    ->text()
                    .contains(QStringLiteral("Version 1.1")));
        QVERIFY(!child<QLabel>(&box, QStringLiteral("Image1"))->pixmap().isNull());
        QVERIFY(box.windowFlags().testFlag(Qt::Tool));  // no task-bar entry
        QCOMPARE(box.minimumSize(), box.maximumSize()); // cannot be resized
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (!label->wordWrap() && !label->text().isEmpty()) {
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                             label->contentsRect().width(),
                         qPrintable(label->objectName()));
            }
        }
    }

    void enterEscAndCloseAllCloseIt_data() {
        QTest::addColumn<int>("key"); // 0: click Close
        QTest::addRow("Enter") << int(Qt::Key_Return);
        QTest::addRow("Esc") << int(Qt::Key_Escape);
        QTest::addRow("Close button") << 0;
    }
    void enterEscAndCloseAllCloseIt() {
        QFETCH(int, key);
        QPointer<ui::aboutbox> box = new ui::aboutbox();
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        if (key == 0) {
            child<QPushButton>(box, QStringLiteral("Command1"))->click();
        } else {
            QTest::keyClick(box, Qt::Key(key));
        }
        QTRY_VERIFY(box.isNull()); // unloaded: the next Show builds it afresh
    }
};

QTEST_MAIN(AboutboxTest)
#include "aboutbox_test.moc"
