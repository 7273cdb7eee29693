#!/usr/bin/env python3
# Writes students.xls, the Excel 97-2003 workbook of the import tests: the same five students as the other
# formats' files, the second birth number as a number (as a spreadsheet keeps it), a second sheet that is not
# read. FreeXL only reads the format, so the file is made once with xlwt (Debian: python3-xlwt) and kept here.
import os
import xlwt

headers = ["Příjmení", "Jméno", "Rodné číslo", "Třída"]
students = [
    ["Nováková", "Jana", "055315/0004", "1.A"],
    ["Dvořák", "Petr", 503150010, "1.A"],
    ["Černý", "Ondřej", "", "2. B"],
    ["O'Brien", "Ann; Mary", "", ""],
    ["Svobodová", "Eva", "", "2B"],
]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Studenti")
for c, header in enumerate(headers):
    sheet.write(0, c, header)
for r, row in enumerate(students, start=1):
    for c, value in enumerate(row):
        if value != "":
            sheet.write(r, c, value)
book.add_sheet("Poznámky").write(0, 0, "nečte se")
book.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "students.xls"))
