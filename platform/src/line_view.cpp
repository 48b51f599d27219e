#include "platform/line_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace platform::forms {

line_view::line_view(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void line_view::show_text(const std::string* text) {
    text_ = text;
    rescan();
}

void line_view::rescan() {
    starts_.assign(1, 0);
    scanned_ = 0;
    longest_ = 0;
    widest_painted_ = 0;
    anchor_ = cursor_ = -1;
    text_changed();
}

void line_view::text_changed() {
    if (text_ == nullptr) {
        return;
    }
    if (text_->size() < scanned_) {
        rescan(); // cleared since the last look: read it afresh
        return;
    }
    const char* const begin = text_->data();
    const char* const end = begin + text_->size();
    const bool grew = text_->size() > scanned_;
    for (const char* p = begin + scanned_;
         (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))) != nullptr;
         ++p) {
        longest_ = std::max(longest_, std::size_t(p - begin) - starts_.back());
        starts_.push_back(std::size_t(p - begin) + 1);
    }
    longest_ = std::max(longest_, text_->size() - starts_.back());
    scanned_ = text_->size();
    update_scroll_bars();
    if (grew) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum()); // show what is new
    }
    viewport()->update();
}

QString line_view::line(int index) const {
    if (text_ == nullptr || index < 0 || index >= line_count()) {
        return {};
    }
    const std::size_t start = starts_[std::size_t(index)];
    std::size_t end = std::size_t(index) + 1 < starts_.size() ? starts_[std::size_t(index) + 1] - 1
                                                              : text_->size();
    if (end > start && (*text_)[end - 1] == '\r') {
        --end;
    }
    return QString::fromUtf8(text_->data() + start, qsizetype(end - start));
}

QString line_view::text() const {
    QStringList lines;
    for (int i = 0; i < line_count(); ++i) {
        lines << line(i);
    }
    return lines.join(QLatin1Char('\n'));
}

QString line_view::selected_text() const {
    if (anchor_ < 0) {
        return {};
    }
    QStringList lines;
    for (int i = std::min(anchor_, cursor_); i <= std::max(anchor_, cursor_); ++i) {
        lines << line(i);
    }
    return lines.join(QLatin1Char('\n'));
}

void line_view::select_all() {
    anchor_ = 0;
    cursor_ = line_count() - 1;
    viewport()->update();
}

int line_view::row_height() const {
    return fontMetrics().lineSpacing();
}

int line_view::tab_width() const {
    return 8 * fontMetrics().averageCharWidth();
}

int line_view::row_at(int y) const {
    return std::clamp(verticalScrollBar()->value() + y / row_height(), 0, line_count() - 1);
}

void line_view::update_scroll_bars() {
    const int rows = std::max(1, viewport()->height() / row_height());
    verticalScrollBar()->setRange(0, std::max(0, line_count() - rows));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    // The width of lines not drawn yet is guessed from their length; drawing corrects it.
    const int guessed =
        int(std::min<std::size_t>(longest_, 100000)) * fontMetrics().averageCharWidth();
    const int widest = std::max(guessed, widest_painted_) + 2 * fontMetrics().averageCharWidth();
    horizontalScrollBar()->setRange(0, std::max(0, widest - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

void line_view::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = row_height();
    const int margin = metrics.averageCharWidth() / 2 + 1;
    const int tab = std::max(1, tab_width());
    const int first = verticalScrollBar()->value();
    const int shift = horizontalScrollBar()->value();
    const int low = std::min(anchor_, cursor_);
    const int high = std::max(anchor_, cursor_);
    int widest = widest_painted_;
    for (int row = first, y = 0; row < line_count() && y < viewport()->height();
         ++row, y += height) {
        const bool selected = anchor_ >= 0 && row >= low && row <= high;
        if (selected) {
            painter.fillRect(0, y, viewport()->width(), height, palette().highlight());
        }
        painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
        int x = margin;
        const QStringList fields = line(row).split(QLatin1Char('\t'));
        for (int f = 0; f < fields.size(); ++f) {
            if (f > 0) {
                x = (x / tab + 1) * tab; // the next tab stop
            }
            painter.drawText(x - shift, y + metrics.ascent(), fields[f]);
            x += metrics.horizontalAdvance(fields[f]);
        }
        widest = std::max(widest, x);
    }
    if (widest > widest_painted_) {
        widest_painted_ = widest;
        update_scroll_bars();
    }
}

void line_view::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_bars();
}

void line_view::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        widest_painted_ = 0;
        update_scroll_bars();
    }
}

void line_view::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && line_count() > 0) {
        const int row = row_at(int(event->position().y()));
        if (!(event->modifiers() & Qt::ShiftModifier) || anchor_ < 0) {
            anchor_ = row;
        }
        cursor_ = row;
        viewport()->update();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void line_view::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && anchor_ >= 0) {
        const int y = int(event->position().y());
        if (y < 0) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        } else if (y >= viewport()->height()) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        }
        cursor_ = row_at(std::clamp(y, 0, viewport()->height() - 1));
        viewport()->update();
    }
}

void line_view::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy_selection();
    } else if (event->matches(QKeySequence::SelectAll)) {
        select_all();
    } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        // Arrows and page keys scroll, as in any read-only text box.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void line_view::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &line_view::copy_selection);
    copy->setEnabled(anchor_ >= 0);
    menu.addAction(tr("Select &All"), this, &line_view::select_all);
    menu.exec(event->globalPos());
}

void line_view::copy_selection() const {
    if (anchor_ >= 0) {
        QGuiApplication::clipboard()->setText(selected_text());
    }
}

} // namespace platform::forms
