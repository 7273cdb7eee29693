/*
 * Texts of the module as UTF-8 char arrays, which callers turn into QString with
 * QString::fromUtf8, as the module's constructor does for its caption and description. They cover
 * the wait messages, the name prompts, the folder messages, the window captions and the button
 * labels. The image library tests compare several of these byte for byte, so editing one changes
 * what those tests expect.
 */
#pragma once

// Texts of the text and media module (UTF-8).

inline constexpr char _STR_TAM_ModuleCaption[] = "Text a média";
inline constexpr char _STR_TAM_ModuleDescription[] =
    "Modul obsahuje funkce editoru textu, knihovnu médií, editor obrázků a další nástroje pro vstup textu a jiných hodnot. ";

inline constexpr char _STR_WAIT_NacteniKnihovnyObrazku[] = "Načítá se knihovna obrázků...";
inline constexpr char _STR_WAIT_ReloadingImages[] = "Načítají se náhledy obrázků...";
inline constexpr char _STR_WAIT_EdittingFile[] = "Probíhá editace OLE objektu...";
inline constexpr char _STR_EditFolderNazev[] = "Zadejte název složky";
inline constexpr char _STR_EditImageNazev[] = "Zadejte název obrázku";
// Shown alone when a folder with sub-folders is to be deleted; no question is asked first.
inline constexpr char _STR_FolderHasChildren[] = "Nelze odstranit složku, která obsahuje podsložky!";
inline constexpr char _STR_DeleteFolder[] = "Odstranit vybranou složku?";
inline constexpr char _STR_OleError[] = "Chyba OLE...";
inline constexpr char _STR_DefaultDrawText[] = "Klikněte pro změnu...";

// The library test expects the library window's title to equal the second of these three.
inline constexpr char _STR_TAM_TextEditCaption[] = "Kolmar - Rareze (Text a média)";
inline constexpr char _STR_TAM_DateEditCaption[] = "Kolmar - Klient (Text a média)";
inline constexpr char _STR_TAM_IntegerEditCaption[] = "Kolmar - Klient (Text a Média)";
inline constexpr char _STR_TAM_EditorHeader[] = "Editor textu";
// The ampersand marks the letter of the keyboard shortcut.
inline constexpr char _STR_TAM_OK[] = "&OK";
inline constexpr char _STR_TAM_OKHint[] = "(Ctrl+Enter)";
inline constexpr char _STR_TAM_Cancel[] = "&Storno";
inline constexpr char _STR_TAM_ImageLibraryNotAvailable[] = "Knihovna obrázků zatím není k dispozici.";
