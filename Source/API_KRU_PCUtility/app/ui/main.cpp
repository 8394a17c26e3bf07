// Vendrix: wires the layers together and runs the application object.

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CCommandLineParser.h"
#include "app/ui/CAPI_KRU_PCUtilityApp.h"

namespace {
// The probe-in-soil icon, painted so that no image plugin is needed.
QIcon AppIcon() {
    // The icon is a 64x64 transparent pixmap: a rounded green square, a brown band of soil along
    // the bottom, and a pale upright probe.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x6b, 0x3a));
    painter.drawRoundedRect(2, 2, 60, 60, 10, 10);
    painter.setBrush(QColor(0x7a, 0x52, 0x30));
    painter.drawRect(6, 48, 52, 10);
    painter.setBrush(QColor(0xe8, 0xe2, 0xc8));
    painter.drawRoundedRect(27, 8, 10, 44, 4, 4);
    painter.setBrush(QColor(0x2f, 0x6b, 0x3a));
    // Three green dots down the probe's centre line at y 20, 31 and 42.
    for (int y : {20, 31, 42})
        painter.drawEllipse(QPoint(32, y), 3, 3);
    return QIcon(pixmap);
}
} // namespace

int main(int argc, char** argv) {
    // argv[0] is dropped, so the app object and WantsHelp see only the user's arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is printed before QApplication exists, so "--help" works with no display and never
    // starts the single-instance check.
    if (CAPI_KRU_PCUtilityApp::WantsHelp(args)) {
        std::fputs(CCommandLineParser::HelpText().c_str(), stdout);
        return 0;
    }
    // QApplication takes the original argc and argv, so Qt can consume its own options.
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    CAPI_KRU_PCUtilityApp theApp(std::move(args));
    return theApp.Run();
}
