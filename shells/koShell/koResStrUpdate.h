/*
 * Groups the update texts by where they appear: wizard labels, lines of the update list, settings
 * checks, definition and download errors, preparation errors and the proxy dialog. Several groups
 * are lower-case sentence tails that fit a %-slot of a fuller message rather than standing alone.
 */
#pragma once

// Texts of the auto-update (the wizard, the update definition, the downloads and the preparation of the
// installation) and of the proxy settings dialog (UTF-8). Placeholders are %1, %2, ... filled with QString::arg.

// koAdmin's command.
inline constexpr char _STR_UPD_NotInstallMachine[] =
    "Aktualizaci KolMaru musíte spustit na počítači, kde byl Kolmar nainstalován.";

// The wizard.
inline constexpr char _STR_UPD_Caption[] = "Kolmar - Admin";
inline constexpr char _STR_UPD_Header[] = "Automatická aktualizace Kolmaru a všech modulů";
// An & marks the following letter as the accelerator of a button or label, as Qt reads these
// texts; the proxy field labels below use the same mark.
inline constexpr char _STR_UPD_Next[] = "&Další >>";
inline constexpr char _STR_UPD_End[] = "&Konec";
// The page titles carry their numbers, 1 to 6, in the text itself, so changing the page order
// means renumbering these strings.
inline constexpr char _STR_UPD_PageProxy[] = "1. Nastavení připojení k internetu";
inline constexpr char _STR_UPD_PageGetInfo[] = "2. Zjištění potřebných informací";
inline constexpr char _STR_UPD_PageVersionStatus[] = "3. Seznam dostupných aktualizací";
inline constexpr char _STR_UPD_PageGetAll[] = "4. Stažení všech aktualizací";
inline constexpr char _STR_UPD_PageFinished[] = "5. Instalace stažených aktualizací";
inline constexpr char _STR_UPD_PagePreparing[] = "6. Připravuje se instalace aktualizací";
inline constexpr char _STR_UPD_ProxyHint[] =
    "Zkontrolujte, zda jste připojeni k internetu. Pokud jste připojeni přes proxy server, vyplňte parametry proxy "
    "připojení.";
inline constexpr char _STR_UPD_ProxyGroup[] = "Nastavení proxy serveru";
inline constexpr char _STR_UPD_UseProxy[] = "&Používat proxy server";
inline constexpr char _STR_UPD_ProxyServer[] = "&Server:";
inline constexpr char _STR_UPD_ProxyPort[] = "P&ort:";
inline constexpr char _STR_UPD_ProxyAuthenticate[] = "Proxy vyžaduje &autorizaci";
inline constexpr char _STR_UPD_ProxyUserName[] = "&Jméno:";
inline constexpr char _STR_UPD_ProxyPassword[] = "&Heslo:";
inline constexpr char _STR_UPD_GettingInfo[] = "Zjišťuji potřebné informace";
// The four column titles match the four ';'-separated fields of each list line below: part,
// current version, available version and size.
inline constexpr char _STR_UPD_ColPart[] = "Část Kolmaru";
inline constexpr char _STR_UPD_ColCurrent[] = "Souč. ver.";
inline constexpr char _STR_UPD_ColAvailable[] = "Dost. ver.";
inline constexpr char _STR_UPD_ColSize[] = "Velikost";
inline constexpr char _STR_UPD_NoUpdates[] = "Nejsou dostupné žádné nové aktualizace.";
inline constexpr char _STR_UPD_Downloading[] = "Stahují se aktualizace";
inline constexpr char _STR_UPD_CurrentFile[] = "Aktuální soubor";
inline constexpr char _STR_UPD_FinishedText[] =
    "Po kliknutí na tlačítko Další dojde k nainstalování všech stažených aktualizací programu. Během instalace "
    "aktualizací může být v některých situacích vyžadován restart počítače.";
inline constexpr char _STR_UPD_Preparing[] = "Průběh přípravy...";
// The per-file progress counts bytes, while the total counts kilobytes; in both, %1 is the amount
// done and %2 the whole.
inline constexpr char _STR_UPD_FileProgress[] = "Staženo %1 B z %2 B";
inline constexpr char _STR_UPD_TotalProgress[] = "Celkem staženo %1 KB z %2 KB.";

// Lines of the list of updates ("part;current;new;size").
inline constexpr char _STR_UPD_LineUpdater[] = "Instalátor aktualizací Kolmaru;%1;%2;%3 KB";
inline constexpr char _STR_UPD_LineBase[] = "Základní komponenty Kolmaru;%1;%2;%3 KB";
inline constexpr char _STR_UPD_LineServer[] = "Server Kolmaru;%1;%2;%3 KB";
inline constexpr char _STR_UPD_LineApp[] = "Aplikace Kolmaru;%1;%2;%3 KB";
// The module line takes the module's part name as %1, so its current version, new version and size
// move to %2, %3 and %4.
inline constexpr char _STR_UPD_LineModule[] = "%1;%2;%3;%4 KB";

// The settings of the installation.
inline constexpr char _STR_UPD_NoServer[] =
    "Automatická aktualizace není nastavena: v souboru %1 chybí adresa serveru aktualizací "
    "(sekce [UPDATE], klíč ServerUrl).";
// %1 is the configured address and %2 the settings file, the reverse of the missing-server text,
// where the file is %1.
inline constexpr char _STR_UPD_BadServer[] =
    "Adresa serveru aktualizací „%1“ v souboru %2 není platná adresa http nebo https.";
// Besides the file as %1, the text names the expected key form, 32 bytes in base64, and says that
// downloaded files cannot be verified without it.
inline constexpr char _STR_UPD_NoPublicKey[] =
    "Automatická aktualizace není nastavena: v souboru %1 chybí veřejný klíč pro ověření aktualizací "
    "(sekce [UPDATE], klíč PublicKey, 32 bajtů v base64). Bez něj nelze stažené soubory ověřit.";
// %1 is the certificate-authority file and %2 the reason it could not be read.
inline constexpr char _STR_UPD_CaUnreadable[] =
    "Soubor certifikačních autorit serveru aktualizací %1 (sekce [UPDATE], klíč CaCertificates) nelze přečíst: %2";
// The text says the file holds no certificate in PEM form; %1 is the file.
inline constexpr char _STR_UPD_CaEmpty[] =
    "Soubor %1 (sekce [UPDATE], klíč CaCertificates) neobsahuje žádný certifikát ve formátu PEM.";

// The update definition.
inline constexpr char _STR_UPD_DefUnsigned[] =
    "Definice aktualizací není podepsána platným podpisem. Mohla být podvržena nebo poškozena; nic nebylo změněno.";
inline constexpr char _STR_UPD_DefTooLarge[] = "Definice aktualizací je příliš velká; nic nebylo změněno.";
inline constexpr char _STR_UPD_DefNoSerial[] =
    "Definice aktualizací neobsahuje pořadové číslo (sekce [DEFINITION], klíč Serial); nic nebylo změněno.";
// %1 is the serial number of the offered definition and %2 the one last updated from; the text
// says older versions are not installed.
inline constexpr char _STR_UPD_DefRollback[] =
    "Definice aktualizací (pořadové číslo %1) je starší než ta, podle které byl Kolmar naposledy aktualizován "
    "(%2). Starší verze se neinstalují; nic nebylo změněno.";
// In every entry text, %1 is the section of the definition; here %2 is the File value that held a
// path instead of a plain name.
inline constexpr char _STR_UPD_EntryPath[] =
    "Položka [%1] definice aktualizací uvádí v klíči File cestu „%2“ místo prostého názvu souboru. Aktualizace byla "
    "odmítnuta; nic nebylo změněno.";
// Together with the next two, each text names the one key of the entry that is missing or invalid:
// Size, Sha256 or Url.
inline constexpr char _STR_UPD_EntrySize[] =
    "Položka [%1] definice aktualizací neuvádí platnou velikost souboru (klíč Size). Aktualizace byla odmítnuta; "
    "nic nebylo změněno.";
inline constexpr char _STR_UPD_EntryDigest[] =
    "Položka [%1] definice aktualizací neuvádí otisk SHA-256 souboru (klíč Sha256). Aktualizace byla odmítnuta; "
    "nic nebylo změněno.";
inline constexpr char _STR_UPD_EntryUrl[] =
    "Položka [%1] definice aktualizací neuvádí platnou adresu http nebo https (klíč Url). Aktualizace byla "
    "odmítnuta; nic nebylo změněno.";
// %1 is the file name that two entries share; no section is named.
inline constexpr char _STR_UPD_EntryTwice[] =
    "Definice aktualizací ukládá dvě položky do téhož souboru „%1“. Aktualizace byla odmítnuta; nic nebylo změněno.";

// Downloads.
inline constexpr char _STR_UPD_DownloadFailed[] = "Soubor %1 se nepodařilo stáhnout: %2";
// This text and the lower-case ones below it start mid-sentence and end with a dot, so they fit
// the reason slot after the colon of the download-failure text.
inline constexpr char _STR_UPD_HttpStatus[] = "server odpověděl kódem %1.";
inline constexpr char _STR_UPD_Cancelled[] = "stahování bylo přerušeno.";
// %1 is the size in bytes that the definition gives.
inline constexpr char _STR_UPD_TooLong[] = "server posílá víc dat, než definice aktualizací uvádí (%1 B).";
// %2 is the size found and %3 the size expected, both in bytes.
inline constexpr char _STR_UPD_SizeMismatch[] =
    "Soubor %1 má jinou velikost (%2 B), než uvádí definice aktualizací (%3 B). Soubor nebyl použit; nic nebylo "
    "změněno.";
inline constexpr char _STR_UPD_DigestMismatch[] =
    "Soubor %1 nesouhlasí s otiskem v podepsané definici aktualizací: mohl být podvržen nebo poškozen. Soubor nebyl "
    "použit; nic nebylo změněno.";
// %1 takes one of the certificate reasons below, which carry no final dot because the closing
// parenthesis and dot follow.
inline constexpr char _STR_UPD_Untrusted[] =
    "server se neprokázal důvěryhodným certifikátem (%1). Spojení bylo odmítnuto, nic nebylo staženo ani změněno. "
    "Pokud server aktualizací používá certifikát vlastní certifikační autority, uveďte ji v souboru Kolmar.ini "
    "(sekce [UPDATE], klíč CaCertificates).";
inline constexpr char _STR_UPD_TlsFailed[] =
    "zabezpečené spojení se serverem se nepodařilo navázat. Spojení bylo odmítnuto, nic nebylo staženo ani změněno.";
inline constexpr char _STR_UPD_CertSelfSigned[] = "certifikát je podepsán sám sebou a žádná důvěryhodná autorita jej nevydala";
inline constexpr char _STR_UPD_CertUnknownIssuer[] = "certifikát nevydala žádná důvěryhodná certifikační autorita";
inline constexpr char _STR_UPD_CertExpired[] = "platnost certifikátu vypršela";
inline constexpr char _STR_UPD_CertNotYetValid[] = "certifikát ještě není platný";
inline constexpr char _STR_UPD_CertHostMismatch[] = "certifikát patří jinému serveru";
inline constexpr char _STR_UPD_CertRevoked[] = "certifikát byl zneplatněn";
inline constexpr char _STR_UPD_CertOther[] = "certifikát serveru nelze ověřit";
// The connection and proxy reasons are lower-case with a final dot, so they too fit the reason
// slot of a download failure.
inline constexpr char _STR_UPD_ConnectionRefused[] = "server odmítl spojení.";
inline constexpr char _STR_UPD_HostNotFound[] = "server nebyl nalezen.";
inline constexpr char _STR_UPD_TimedOut[] = "server neodpovídá.";
inline constexpr char _STR_UPD_ProxyRefused[] = "proxy server odmítl spojení.";
inline constexpr char _STR_UPD_ProxyAuth[] = "proxy server odmítl jméno nebo heslo.";
inline constexpr char _STR_UPD_ProxyNotFound[] = "proxy server nebyl nalezen.";
inline constexpr char _STR_UPD_FileUnreadable[] = "Soubor %1 nelze přečíst: %2";
inline constexpr char _STR_UPD_FileUnwritable[] = "Soubor %1 nelze zapsat: %2";

// Preparing the installation.
inline constexpr char _STR_UPD_PrepareFailed[] =
    "Instalaci aktualizací se nepodařilo připravit: %1 Instalace Kolmaru zůstala, jak byla.";
// %1 is the download folder, %2 the megabytes needed and %3 the megabytes free.
inline constexpr char _STR_UPD_NoSpace[] =
    "Aktualizace se nevejde na disk: do složky %1 je třeba stáhnout %2 MB, volných je jen %3 MB. Nic nebylo "
    "staženo ani změněno.";
// These lower-case reasons fit the %1 of the preparation-failure text. Each ends with its own dot
// because that text goes on after %1 with a new sentence.
inline constexpr char _STR_UPD_NoUpdater[] = "program %1, který instalaci provede, chybí nebo jej nelze spustit.";
inline constexpr char _STR_UPD_UninstallFailed[] = "moduly se nepodařilo odinstalovat (%1).";
inline constexpr char _STR_UPD_UninstallStuck[] = "modul %1 nelze odinstalovat.";
inline constexpr char _STR_UPD_UpdaterNotReplaced[] = "instalátor aktualizací %1 nelze nahradit (%2).";
inline constexpr char _STR_UPD_IniNotWritten[] = "soubor %1 nelze zapsat (%2).";
// Capitalised again: this text and the two below stand as whole messages.
inline constexpr char _STR_UPD_UpdaterMissing[] =
    "Instalace aktualizací je připravena, ale program %1, který ji provede, chybí.";
inline constexpr char _STR_UPD_LibraryMissing[] = "Aktualizaci nelze spustit: knihovnu %1 se nepodařilo načíst (%2).";
inline constexpr char _STR_UPD_UpdaterNotStarted[] = "Program %1 se nepodařilo spustit.";

// Proxy settings dialog.
inline constexpr char _STR_PRX_Header[] = "Nastavení proxy";
inline constexpr char _STR_PRX_OnlyAdmin[] = "Tato funkce je dostupná pouze pro administrátora.";
// %1 is the user of this computer and %2 the file the settings are saved to; the text says the
// password is encrypted with that user's key.
inline constexpr char _STR_PRX_PerUser[] =
    "Nastavení platí pro uživatele „%1“ tohoto počítače (heslo je šifrováno jeho klíčem) a ukládá se do souboru %2.";
