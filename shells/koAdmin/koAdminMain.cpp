// koAdmin: the administrator's program.

#include <koShellMain.h>

int main(int argc, char *argv[])
{
    return koShellMain(TkoShellKind::Admin, argc, argv);
}
