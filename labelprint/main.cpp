#include "application.h"
#include "quenby.h"

// The program takes no arguments: everything it needs lies beside it.
int main(int argc, char** argv) {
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
