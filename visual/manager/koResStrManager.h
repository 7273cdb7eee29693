#pragma once

// Texts of the module manager that KolmarVisual's resource unit (koResStrVisual.h) does not hold (UTF-8).
// Placeholders are %1, %2, ... filled with QString::arg.

// A stored or given package file name that would reach outside the Modules folder.
inline constexpr char _STR_ModuleFileNameNotPlain[] =
    "Název souboru modulu \"%1\" není prostý název souboru ve složce Modules.\r\n\r\n"
    "Modul nebude načten z důvodů bezpečnosti.";
// Package file name, class of the refused second registration.
inline constexpr char _STR_SecondModuleRegistration[] =
    "Balíček modulu %1 registruje další třídu modulu (%2); balíček smí obsahovat jen jeden modul.";
// Module name.
inline constexpr char _STR_ModuleNameAlreadyLoaded[] =
    "Modul %1 je již načten; další modul stejného jména nebude načten.";
inline constexpr char _STR_RegistrationOutsideLoad[] =
    "Třídu modulu %1 lze registrovat jen při načítání jejího balíčku.";
// Ini file name.
inline constexpr char _STR_ProxySettingsNotSaved[] = "Nastavení proxy serveru se nepodařilo uložit do souboru %1.";

// Buttons of the default message dialog.
inline constexpr char _STR_BtnYes[] = "&Ano";
inline constexpr char _STR_BtnNo[] = "&Ne";
inline constexpr char _STR_BtnOK[] = "OK";
inline constexpr char _STR_BtnCancel[] = "Storno";
inline constexpr char _STR_BtnAbort[] = "&Přerušit";
inline constexpr char _STR_BtnRetry[] = "&Opakovat";
inline constexpr char _STR_BtnIgnore[] = "&Ignorovat";
inline constexpr char _STR_BtnAll[] = "&Vše";
inline constexpr char _STR_BtnNoToAll[] = "N&e všem";
inline constexpr char _STR_BtnYesToAll[] = "Ano &všem";
