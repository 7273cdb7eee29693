#pragma once

#include <gtest/gtest.h>

#include <QString>

// Ends the test unless aSite (test databases, a module test kit, a shell test site: anything with ready(),
// skipped() and problem()) is ready. Only a skip asked for (KOLMAR_SKIP_PG=1 on a PostgreSQL site) skips it;
// every other reason (a cluster that doesn't start, a connect that fails) fails it with that reason, so that a
// broken engine never passes as skipped tests. Use it in SetUp or a test body, which it returns from.
#define KO_REQUIRE_READY(aSite)                                                                                      \
    do {                                                                                                             \
        if (!(aSite).ready()) {                                                                                      \
            if ((aSite).skipped())                                                                                   \
                GTEST_SKIP() << (aSite).problem().toStdString();                                                     \
            FAIL() << "the test databases are not ready: " << (aSite).problem().toStdString();                       \
        }                                                                                                            \
    } while (false)
