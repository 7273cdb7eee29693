#pragma once

#include "koVyukaCompExport.h"

#include <QString>

#include <array>

// The kind chooser of a test rule: five selection lines, each with a mask (sznVMItemTst.AutoMask1 ..
// AutoMask5) of five characters, character p being "T" when question kind p - 1 belongs to the line and
// "F" otherwise. The chooser shows one column of five exclusive radio buttons per kind; the column of
// TypOtazkyIndex p (kind p - 1) reads and writes character p of every mask. A mask that is not exactly five
// characters long is neither read nor changed.
using TkoVyukaKindMasks = std::array<QString, 5>;

// The line (1..5) checked in the column aTypOtazkyIndex after loading the masks, 0 when none is: a line whose
// mask has "T" at the column checks its button (which unchecks the others), one with another character
// unchecks its own; lines with masks of another length leave aCheckedLine (the line checked before) as it is.
KOVYUKACOMP_EXPORT int koVyukaKindMaskLoad(const TkoVyukaKindMasks &aMasks, int aTypOtazkyIndex, int aCheckedLine);

// Writes the column aTypOtazkyIndex: "T" in the mask of aCheckedLine (1..5), "F" in the others.
KOVYUKACOMP_EXPORT void koVyukaKindMaskSave(TkoVyukaKindMasks &aMasks, int aTypOtazkyIndex, int aCheckedLine);
