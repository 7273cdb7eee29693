#pragma once

#include <QString>

// Folders of a test process. The test main gives every test binary a folder of its own, removed when the
// process ends: it is the home, the settings store and the data folder of the user for the whole run (also of
// the programs a test starts), so that no test touches the real user's files.
QString koTestFolder();
// Where a test saves a picture or a document made for a person to look at: the folder named by
// KOLMAR_TEST_OUTPUT when it is set (kept after the run), otherwise the test folder. It is also the working
// folder of the test process (with a "screenshots" folder), so that a file saved under a plain name lands there.
QString koTestOutputFile(const QString &aName);
