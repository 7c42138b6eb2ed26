// SETUP: installs the system from its medium.
#include <QApplication>
#include <filesystem>

#include "engine/pathutil.h"
#include "installer/forms/background.h"
#include "installer/forms/setupforms.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::string source;
    // INSTALL passes the medium's folder because it starts SETUP from a temporary copy, whose own
    // location would be the wrong source.
    if (argc > 1)
        source = RemoveBackslash(argv[1]);
    else {
        std::error_code ec;
        source = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    }
    TSetupDialogs dialogs;
    // Declared before the main form and so destroyed after it, which keeps the Background pointer
    // valid for the form's whole life.
    TFormBackground background;
    background.showFullScreen();
    TFormMain main(source, dialogs);
    main.Background = &background;
    background.ResetPictures();
    main.show();
    int code = app.exec();
    main.hide();
    background.hide();
    return code;
}
