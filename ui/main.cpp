// transistor-data: the main window over the table bipolar.txt in the working directory.

#include "platform/forms.h"
#include "ui/form1.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QString why;
    if (!platform::forms::display_available(why)) {
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("transistor-data"));
    ui::Form1 form;
    form.show();
    // The program ends once no window is open, or at once on Exit.
    return app.exec();
}
