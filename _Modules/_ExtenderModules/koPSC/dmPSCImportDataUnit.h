#pragma once

#include <memory>

class MemTable;

// The shipped districts and postal codes, read from the module's own resources into two memory tables in the
// stored order with the shipped IDs:
//   memSznOkr: ID (integer), Nazev (string 20)
//   memSznPSC: ID (integer), PSC (string 6), Mesto (string 45), OkresID (integer), Stat (string 50)
// Each list is a UTF-8 CSV file with a header row naming the columns; a damaged list raises koException.
class TdmPSCImportData
{
public:
    TdmPSCImportData();
    ~TdmPSCImportData();

    MemTable *memSznOkr() const { return m_okr.get(); }
    MemTable *memSznPSC() const { return m_psc.get(); }

    // Fills the table from its list and opens it.
    void OpenSznOkr();
    void OpenSznPSC();

    // The resource paths of the two lists (tests read the shipped row counts from them).
    static const char *SznOkrResource();
    static const char *SznPSCResource();

private:
    std::unique_ptr<MemTable> m_okr;
    std::unique_ptr<MemTable> m_psc;
};
