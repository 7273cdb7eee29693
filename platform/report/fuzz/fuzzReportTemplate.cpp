#include "ReportModel.h"
#include "ReportTemplate.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes given to the template reader must come back as a report or a refusal, never a crash or a hang;
// what it accepts must save and load again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Report report;
    if (ReportTemplate::load(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), report)) {
        Report again;
        if (!ReportTemplate::load(ReportTemplate::save(report), again) || !(again == report))
            __builtin_trap();
    }
    return 0;
}
