#include "application.h"
#include "quenby.h"

#include <csignal>

// The program takes no arguments: everything it needs lies beside it.
int main(int argc, char** argv) {
    TQuenbyApplication app(argc, argv);
    // A file size limit makes the write that reaches it fail (EFBIG), which
    // the writer reports; it must not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        TfrmQuenby form;
        form.show();
        return app.exec();
    } catch (...) {
        HandleCurrentException();
        return 1;
    }
}
