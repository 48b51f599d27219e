// The Find off the window's thread: what it hands back is built from its own share of the earlier
// matches, which it lets go before the window hears of it, even when the window let go first.

#include "platform/line_index.h"
#include "ui/background_find.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>

namespace {

using platform::forms::line_index;

constexpr char table[] = "BC547\tNPN\tTO-92\t45\t0.1\t110\t300E6\t0.5\t-\r\n"
                         "BC547B\tNPN\tTO-92\t45\t0.1\t200\t300E6\t0.5\t-\r\n"
                         "BD139\tNPN\tTO-126\t80\t1.5\t40\t190E6\t12.5\t-\r\n";

line_index index_of(const std::string& text) {
    line_index lines;
    lines.read(text);
    return lines;
}

bool same_lines(const line_index& a, const line_index& b) {
    if (a.size() != b.size() || a.scanned() != b.scanned()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.start(i) != b.start(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

class BackgroundFindTest : public QObject {
    Q_OBJECT

  private slots:
    void theThreadWorksOnItsOwnShare_data() {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<int>("room");    // bytes the earlier text may grow by in place
        QTest::addColumn<bool>("let_go"); // the caller drops its share at once
        QTest::addColumn<bool>("joined"); // the thread writes the whole new text
        QTest::addRow("no earlier matches") << QByteArray() << 0 << false << false;
        QTest::addRow("room to append") << QByteArray("\r\nTIP31C") << 4096 << false << false;
        QTest::addRow("no room: joined") << QByteArray("\r\nTIP31C") << 0 << false << true;
        QTest::addRow("caller let go") << QByteArray("\r\nTIP31C") << 0 << true << true;
    }
    void theThreadWorksOnItsOwnShare() {
        QFETCH(QByteArray, earlier);
        QFETCH(int, room);
        QFETCH(bool, let_go);
        QFETCH(bool, joined);
        got = {};
        done = 0;
        shares_left = -1;
        QTemporaryDir dir;
        const std::filesystem::path file =
            dir.filePath(QStringLiteral("bipolar.txt")).toStdString();
        std::ofstream(file, std::ios::binary) << table;

        auto text = std::make_shared<std::string>(earlier.toStdString());
        text->reserve(text->size() + std::size_t(room));
        if (room == 0) {
            text->shrink_to_fit();
        }
        auto lines = std::make_shared<line_index>(index_of(*text));
        const std::string before = *text;

        QObject context;
        ui::background_find finder(&context, [&](ui::background_find::result&& found) {
            got = std::move(found);
            ++done;
            // The thread's share has gone with it: the caller may change the matches from here.
            shares_left = text == nullptr ? 0 : text.use_count() + lines.use_count() - 2;
        });
        finder.start("bc547", file, {text, lines});
        if (let_go) {
            text.reset();
            lines.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 10000);
        QCOMPARE(shares_left, 0);
        QCOMPARE(got.outcome.matched_lines, std::size_t(2));
        QCOMPARE(got.joined, joined);
        const std::string whole = got.joined ? got.whole : before + got.outcome.matches;
        QVERIFY(whole.find("BC547B\tNPN") != std::string::npos);
        QCOMPARE(whole.substr(0, before.size()), before);
        QVERIFY(same_lines(got.lines, index_of(whole)));
        QVERIFY(got.shown.line.rfind("BC547\t", 0) == 0);
    }

  private:
    ui::background_find::result got;
    int done = 0;
    long shares_left = -1;
};

QTEST_MAIN(BackgroundFindTest)
#include "background_find_test.moc"
