// A second process for the colour picker's monitor test: the picker on the display the test
// laid out. It takes a shot, saves it to the file named first, then shows the picker and clicks
// each point given after it (picker pixels "x,y"), and prints what it saw:
//   geometry <x> <y> <width> <height>
//   tag <x>,<y> <value>
// A shot that cannot be taken prints "no shot".

#include "editor/ui/URColorPicker.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TRColorPicker picker;
    if (!picker.TakeShot()) {
        std::printf("no shot\n");
        return 1;
    }
    const QRect at = picker.geometry();
    std::printf("geometry %d %d %d %d\n", at.x(), at.y(), at.width(), at.height());
    picker.Bitmap().save(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QStringList xy = QString::fromLatin1(argv[i]).split(',');
        const QPoint point(xy.value(0).toInt(), xy.value(1).toInt());
        picker.show();
        if (!QTest::qWaitForWindowExposed(&picker))
            return 1;
        QTest::mouseClick(&picker, Qt::LeftButton, {}, point);
        std::printf("tag %s %d\n", argv[i], picker.Tag);
    }
    std::fflush(stdout);
    return 0;
}
