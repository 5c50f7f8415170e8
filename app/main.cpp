// The card printer test bench: one window, run by the platform's message loop.
#include "MainFormApplication.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TMainForm MainForm;
    MainForm.show();
    return application.exec();
}
