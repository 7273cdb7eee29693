#pragma once

class TkoCustomModule;

// Brings teaching data written by older versions up to the current model; runs after every successful
// install (inside the install's transaction, so a failure undoes the whole install). Units, open and test
// questions get missing GUIDs and dates, units without a default font get "Tahoma" 8 and recounted
// question counters, chapters get the print flag; once per database the rich texts are compressed. Rows
// are written in batches, each batch closed with a commit (a savepoint release inside the install).
// The value-store flag of a conversion is set only after the conversion has succeeded.
void koVyukaUpgradeData(TkoCustomModule *aModule);
