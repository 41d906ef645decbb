#include "application.h"
#include "quenby.h"

#include "platform/coredump.h"

// The program takes no arguments: everything it needs lies beside it.
int main(int argc, char** argv) {
    // The process holds the database password: no core file may keep it.
    plat::forbidCoreDumps();

    TQuenbyApplication app(argc, argv);
    try {
        TfrmQuenby form;
        form.show();
        return app.exec();
    } catch (...) {
        HandleCurrentException();
        return 1;
    }
}
