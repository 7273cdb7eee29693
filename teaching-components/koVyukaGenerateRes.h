/*
 * UTF-8 texts of the generator: progress captions, log lines and the reasons of failed
 * generations; callers fill in each %n.
 */
#pragma once

// Texts of koVyukaGenerate (UTF-8).

inline constexpr char _STR_ChybiExecuteSQLQuery[] = "Není vytvořena metoda pro zpracování události ExecuteSQLQuery";
inline constexpr char _STR_ChybiOutput[] = "Není vytvořena vazba na output DataSources";
inline constexpr char _STR_GenerujeSeVariaceVM[] = "Generuje se variace výukového materiálu...";
inline constexpr char _STR_VyberTestovychOtazek[] = "Probíhá výběr testových otázek...";
// The caption of the phase that writes the selected questions of a chapter.
inline constexpr char _STR_UkladaSeVariace[] = "Ukládá se vygenerovaná variace...";
inline constexpr char _STR_VyberOtevrenychOtazek[] = "Probíhá výběr otevřených otázek...";

inline constexpr char _STR_DotazNevratilData[] = "Dotaz do databáze nevrátil žádná data.";
// %1: the question's ID, %2: the key's length, %3: the field's size.
inline constexpr char _STR_KlicPrilisDlouhy[] =
    "Klíč správné odpovědi otázky %1 má %2 znaků, uložit lze nejvýše %3; otázka se do variace nezařadí.";
// Log lines (%1: ID, %2: the reason).
inline constexpr char _STR_OtazkaVynechana[] = "Otázka %1 se do variace nezařadila: %2";
// Logged when a chapter's questions cannot be written in one statement and are written one at a
// time instead; %1 is the chapter row's ID in the output.
inline constexpr char _STR_OtazkyPoJedne[] = "Otázky vygenerované kapitoly %1 se zapisují po jedné: %2";
inline constexpr char _STR_KapitolaNevygenerovana[] = "Variaci kapitoly %1 se nepodařilo vygenerovat: %2";
inline constexpr char _STR_MaterialNevygenerovan[] = "Variaci výukového materiálu %1 se nepodařilo vygenerovat: %2";
// Reasons of a failed generation (%1: the ID).
inline constexpr char _STR_MaterialBezKapitol[] = "Výukový materiál %1 nemá žádnou kapitolu.";
// A reason text; %1 is the ID of the chapter.
inline constexpr char _STR_KapitolaNeexistuje[] = "Kapitola %1 neexistuje.";
// %2: the stored kind.
inline constexpr char _STR_KapitolaNeznamehoTypu[] = "Kapitola %1 je neznámého druhu (%2).";
