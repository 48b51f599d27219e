#include "ui/aboutbox.h"
#include "ui/form1.h"

#include "platform/line_view.h"

#include "ui_test_support.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using ui_test::child;

namespace {

const QByteArray table = "BC547\tNPN\tTO-92\t45\t0.1\t110-800\t300000000\t0.5\tambient\r\n"
                         "BC547C\tNPN\tTO-92\t45\t0.1\t420-800\t300000000\t0.5\tambient\r\n"
                         "BD139\tNPN\tTO-126\t80\t1.5\t40-250\t190000000\t12.5\tcase\r\n"
                         "2N3055\tNPN\tTO-3\t60\t15\t20-70\t2500000\t115\tcase\r\n";

QString box_name(int i) {
    return QStringLiteral("Text1(%1)").arg(i);
}

QList<ui::aboutbox*> about_boxes() {
    QList<ui::aboutbox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<ui::aboutbox*>(w); box && box->isVisible()) {
            boxes << box;
        }
    }
    return boxes;
}

} // namespace

class Form1Test : public QObject {
    Q_OBJECT

    std::unique_ptr<ui_test::working_dir> dir;
    std::unique_ptr<ui::Form1> form;

    QLineEdit* box(int i) { return child<QLineEdit>(form.get(), box_name(i)); }
    QPushButton* button(int i) {
        return child<QPushButton>(form.get(), QStringLiteral("Command1(%1)").arg(i));
    }
    QAction* action(const char* name) { return child<QAction>(form.get(), QLatin1String(name)); }
    platform::forms::line_view* matches() {
        return child<platform::forms::line_view>(form.get(), QStringLiteral("Text2"));
    }
    QLabel* not_found() { return child<QLabel>(form.get(), QStringLiteral("Label3")); }

    void type_key_and_press_enter_in(int index, const QString& key) {
        box(0)->setText(key);
        box(index)->setFocus();
        QTest::keyClick(box(index), Qt::Key_Return);
    }

  private slots:
    void init() {
        dir = std::make_unique<ui_test::working_dir>(table);
        form = std::make_unique<ui::Form1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() {
        form.reset();
        dir.reset();
        QTRY_VERIFY(about_boxes().isEmpty());
    }

    void startsWithTheDesignedControls() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Varnock Transistor Data"));
        const char* captions[] = {"Type Number", "Polarity", "Package", "Vceo (V)", "Ic (A)",
                                  "Hfe",         "Ft (Hz)",  "Pwr (W)", "Comment"};
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(child<QLabel>(form.get(), QStringLiteral("Label1(%1)").arg(i))->text(),
                     QLatin1String(captions[i]));
            QVERIFY(box(i)->text().isEmpty());
        }
        for (const char* name : {"Label2", "Label4", "Label5", "Image1"}) {
            QVERIFY(child<QLabel>(form.get(), QLatin1String(name))->isVisible());
        }
        QVERIFY(!matches()->isVisible());
        QVERIFY(!not_found()->isVisible());
        QVERIFY(!button(3)->isVisible());
        QCOMPARE(button(0)->text(), QStringLiteral("&Find"));
        for (const char* name : {"option_show", "options_add", "option_exit", "help_about"}) {
            QVERIFY(action(name)->shortcut().isEmpty());
        }
        QVERIFY(!action("option_show")->isChecked());
        QVERIFY(!action("options_add")->isChecked());
        QCOMPARE(QApplication::focusWidget(), box(0));
        // Every caption and button label shows whole.
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (!label->wordWrap() && !label->text().isEmpty()) {
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                             label->contentsRect().width(),
                         qPrintable(label->objectName()));
            }
        }
        for (int i = 0; i < 4; ++i) {
            const QString text = button(i)->text().remove(QLatin1Char('&'));
            QVERIFY(button(i)->fontMetrics().horizontalAdvance(text) < button(i)->width());
        }
    }

    void tabGoesThroughTheBoxesThenTheButtons() {
        options_add_on();
        QList<QWidget*> expected;
        for (int i = 1; i < 9; ++i) {
            expected << box(i);
        }
        expected << button(0) << button(1) << button(2) << button(3) << box(0);
        box(0)->setFocus();
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void enterInAnyBoxFinds_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        for (int i = 0; i < 9; ++i) {
            QTest::addRow("Return in box %d", i) << i << int(Qt::Key_Return);
        }
        QTest::addRow("keypad Enter") << 4 << int(Qt::Key_Enter);
    }
    void enterInAnyBoxFinds() {
        QFETCH(int, index);
        QFETCH(int, key);
        box(0)->setText(QStringLiteral("bd139"));
        box(index)->setFocus();
        QTest::keyClick(box(index), Qt::Key(key));
        QCOMPARE(box(0)->text(), QStringLiteral("BD139")); // the key is shown upper-cased
        QCOMPARE(box(2)->text(), QStringLiteral("TO-126"));
        QCOMPARE(box(8)->text(), QStringLiteral("case"));
        QVERIFY(!not_found()->isVisible());
    }

    // An access key presses its button the way a click does, after the button's short press
    // animation.
    void accessKeysPressTheirButtons() {
        box(0)->setText(QStringLiteral("bd139"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(box(2)->text(), QStringLiteral("TO-126"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(box(0)->text().isEmpty());
        // Alt+A does nothing while Add is hidden, and adds once it shows.
        const char* typed[] = {"t1", "npn", "to-92", "45", "0.1", "100", "3e8", "", ""};
        for (int i = 0; i < 9; ++i) {
            box(i)->setText(QLatin1String(typed[i]));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTest::qWait(300);
        QCOMPARE(dir->read(), table);
        box(0)->setText(QStringLiteral("t1")); // Qt's line edit takes an unclaimed Alt+A as text
        options_add_on();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(dir->read(), table + "T1\tNPN\tTO-92\t45\t0.1\t100\t3e8\t\t\r\n");
    }

    void escClearsEverything() {
        type_key_and_press_enter_in(0, QStringLiteral("bd139"));
        type_key_and_press_enter_in(0, QStringLiteral("nothing like it"));
        QVERIFY(not_found()->isVisible());
        QCOMPARE(box(2)->text(), QStringLiteral("TO-126")); // the earlier record stays
        box(5)->setFocus();
        QTest::keyClick(box(5), Qt::Key_Escape);
        for (int i = 0; i < 9; ++i) {
            QVERIFY(box(i)->text().isEmpty());
        }
        QVERIFY(matches()->text().isEmpty());
        QVERIFY(!not_found()->isVisible());
        QCOMPARE(QApplication::focusWidget(), box(0));
        // Clear leaves the toggles alone.
        QVERIFY(!matches()->isVisible());
    }

    void theExactTypeNumberWins() {
        type_key_and_press_enter_in(0, QStringLiteral("bc547"));
        QCOMPARE(box(5)->text(), QStringLiteral("110-800")); // not the later BC547C
    }

    void matchesPileUpWhetherShownOrNot() {
        type_key_and_press_enter_in(0, QStringLiteral("bd139"));
        type_key_and_press_enter_in(0, QStringLiteral("2n3055"));
        const QString expected = QStringLiteral("\nBD139\tNPN\tTO-126\t80\t1.5\t40-250\t190000000\t"
                                                "12.5\tcase\n2N3055\tNPN\tTO-3\t60\t15\t20-70\t"
                                                "2500000\t115\tcase");
        QCOMPARE(matches()->text(), expected);
        action("option_show")->trigger();
        QVERIFY(action("option_show")->isChecked());
        QVERIFY(matches()->isVisible());
        action("option_show")->trigger();
        QVERIFY(!matches()->isVisible());
        QCOMPARE(matches()->text(), expected); // hiding keeps the text
        button(1)->click();
        QVERIFY(matches()->text().isEmpty());
        type_key_and_press_enter_in(0, QStringLiteral("bd139"));
        QCOMPARE(matches()->text(), expected.left(expected.indexOf(QLatin1Char('\n'), 1)));
    }

    void addDataShowsTheAddButton() {
        options_add_on();
        QVERIFY(button(3)->isVisible());
        QVERIFY(button(3)->geometry().right() < button(0)->geometry().left());
        action("options_add")->trigger();
        QVERIFY(!button(3)->isVisible());
    }

    void addAppendsARecordOrRefusesIt() {
        options_add_on();
        const char* typed[] = {"bc337-40", "npn", "to-92", "45v", "0.8", "250-630", "1e8", "", ""};
        for (int i = 0; i < 9; ++i) {
            box(i)->setText(QLatin1String(typed[i]));
        }
        button(3)->click();
        QCOMPARE(dir->read(), table + "BC337-40\tNPN\tTO-92\t45V\t0.8\t250-630\t1e8\t\t\r\n");
        QCOMPARE(box(3)->text(), QStringLiteral("45V"));
        QCOMPARE(box(4)->text(), QStringLiteral("0.8"));

        const QByteArray before = dir->read();
        box(3)->clear();
        for (auto answer : {QMessageBox::Ok, QMessageBox::Cancel}) {
            auto shown = ui_test::answer_next_box(answer);
            button(3)->click();
            QVERIFY(shown->seen);
            QCOMPARE(shown->title, QStringLiteral("Error"));
            QCOMPARE(shown->prompt, QStringLiteral("Not enough data"));
            QCOMPARE(shown->buttons.size(), 2);
            QCOMPARE(dir->read(), before);
        }
    }

    void aFileProblemIsShownAndTheWindowGoesOn() {
        QFile::remove(dir->path());
        auto shown = ui_test::answer_next_box(QMessageBox::Ok);
        type_key_and_press_enter_in(0, QStringLiteral("bc547"));
        QVERIFY(shown->seen);
        QCOMPARE(shown->title, QStringLiteral("Error"));
        QVERIFY2(shown->prompt.contains(dir->path()), qPrintable(shown->prompt));
        QVERIFY(shown->prompt.contains(QStringLiteral("No such file or directory")));
        dir->write(table);
        type_key_and_press_enter_in(0, QStringLiteral("bc547"));
        QCOMPARE(box(1)->text(), QStringLiteral("NPN"));
    }

    void aboutIsOneModelessBox() {
        action("help_about")->trigger();
        action("help_about")->trigger();
        QCOMPARE(about_boxes().size(), 1);
        QVERIFY(!about_boxes().front()->isModal());
        // The main window still works while it is open.
        type_key_and_press_enter_in(0, QStringLiteral("bd139"));
        QCOMPARE(box(2)->text(), QStringLiteral("TO-126"));
    }

    void exitEndsAtOnce_data() {
        QTest::addColumn<bool>("by_menu");
        QTest::addRow("button") << false;
        QTest::addRow("menu") << true;
    }
    void exitEndsAtOnce() {
        QFETCH(bool, by_menu);
        action("help_about")->trigger();
        QCOMPARE(about_boxes().size(), 1);
        QTimer::singleShot(0, this, [&] {
            if (by_menu) {
                action("option_exit")->trigger();
            } else {
                button(2)->click();
            }
        });
        QCOMPARE(QApplication::exec(), 0); // returns only because Exit ended the loop
        QVERIFY(!form->isVisible());
        QVERIFY(about_boxes().isEmpty());
    }

    // The program ends once no window is open: closing the main window leaves it running while
    // the About box is open, and closing that one too ends it.
    void closingTheMainWindowLeavesTheAboutBoxRunning() {
        action("help_about")->trigger();
        bool about_outlived_main = false;
        QTimer::singleShot(0, this, [&] { form->close(); });
        QTimer::singleShot(300, this, [&] {
            about_outlived_main = !form->isVisible() && about_boxes().size() == 1;
            if (!about_boxes().isEmpty()) {
                about_boxes().front()->close();
            }
        });
        QTimer::singleShot(10000, this, [] { QCoreApplication::exit(1); }); // never ended
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(about_outlived_main);
    }

  private:
    void options_add_on() {
        if (!action("options_add")->isChecked()) {
            action("options_add")->trigger();
        }
    }
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
