// koKlient: the program of every workstation.

#include <koShellMain.h>

int main(int argc, char *argv[])
{
    return koShellMain(TkoShellKind::Klient, argc, argv);
}
