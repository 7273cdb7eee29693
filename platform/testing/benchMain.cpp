#include <QApplication>
#include <benchmark/benchmark.h>

// The main of every benchmark program that needs no set-up of its own: an offscreen application object, as in
// the tests, and TZ set so that the C library doesn't read /etc/localtime again for every local date-time.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
