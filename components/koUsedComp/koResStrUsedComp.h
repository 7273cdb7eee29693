/*
 * Captions of the message dialog's ten buttons, each with an '&' before its accelerator letter,
 * and the log format for a message with no window. The accelerators o, s, a, n, i, r, z, v, p and
 * e are all different, so a letter names one button.
 */
#pragma once

// Texts of koUsedComp (UTF-8): the captions of the message dialog's buttons.

inline constexpr char _STR_MsgBtnOk[] = "&Ok";
inline constexpr char _STR_MsgBtnStorno[] = "&Storno";
inline constexpr char _STR_MsgBtnAno[] = "&Ano";
inline constexpr char _STR_MsgBtnNe[] = "&Ne";
inline constexpr char _STR_MsgBtnIgnorovat[] = "&Ignorovat";
inline constexpr char _STR_MsgBtnZrusit[] = "Z&rušit";
inline constexpr char _STR_MsgBtnZnovu[] = "&Znovu";
inline constexpr char _STR_MsgBtnVse[] = "&Vše";
inline constexpr char _STR_MsgBtnAnoVse[] = "Ano &pro vše";
inline constexpr char _STR_MsgBtnNeVse[] = "N&e pro vše";
// koShowMsg fills %1 with the caption and %2 with the text.
inline constexpr char _STR_MsgWithoutWindows[] = "Zpráva bez okna (%1): %2";
