#pragma once
// A read-only, scrollable text box for texts of any size: it shows a UTF-8 text held elsewhere,
// line by line, and lays out only the lines in sight, so a million lines show as fast as ten.
// Lines end at LF, with a CR before it dropped; TABs step to the next tab stop. Whole lines can be
// selected with the mouse or Ctrl+A and copied with Ctrl+C or the context menu.

#include <QAbstractScrollArea>

#include <cstddef>
#include <string>
#include <vector>

namespace platform::forms {

class line_view : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit line_view(QWidget* parent = nullptr);

    // Shows `text`, which must outlive the view or be replaced first. After it changes, call
    // text_changed(): when it only grew, just the new part is read.
    void show_text(const std::string* text);
    void text_changed();

    int line_count() const { return static_cast<int>(starts_.size()); }
    QString line(int index) const;
    QString text() const; // every line, joined by "\n"
    QString selected_text() const;
    void select_all();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rescan();
    void update_scroll_bars();
    int row_height() const;
    int row_at(int y) const;
    int tab_width() const;
    void copy_selection() const;

    const std::string* text_ = nullptr;
    std::vector<std::size_t> starts_{0}; // where each line begins in *text_
    std::size_t scanned_ = 0;            // bytes of *text_ read into starts_
    std::size_t longest_ = 0;            // bytes in the longest line
    int widest_painted_ = 0;             // pixels of the widest line drawn so far
    int anchor_ = -1;                    // selected lines: anchor_ to cursor_, both included
    int cursor_ = -1;
};

} // namespace platform::forms
