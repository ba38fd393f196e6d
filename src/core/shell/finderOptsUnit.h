// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one settings object. Each property is declared once in VisitProperties, which
// drives the defaults, loading and saving; stored value names are the property names.

#include <cstdint>
#include <string>
#include <vector>

// The user agent a fresh profile sends: a present-day browser's, the same for the windows and
// the command line.
inline constexpr const char* kPresentDayUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";

using TColor = uint32_t; // 0x00BBGGRR

struct TFinderOpts {
    bool AutoStart = false;
    bool CloseAsMinimize = false;
    bool ToTray = false;
    bool OpenLast = true;
    bool NewBrowserWindow = false;
    std::string LastFile;
    std::string LastDir;
    std::string AppPath;
    int32_t ReadTime = 1;
    bool Advanced = false;
    bool UseGlobalCategorySet = false;
    int32_t ShownItems = 0;
    bool ShowSplash = false;
    std::string Language; // the interface language file's name; empty: not chosen yet
    int32_t Priority = 1;
    std::string Proxy;
    std::string ProxyPort = "80";
    std::string ProxyUserName;
    std::string ProxyPassword; // secret: stored protected, never logged
    // The stored password as it was when it could not be decrypted (the key file lost or
    // damaged): saved back unchanged until the user types a new one, so that restoring the key
    // brings it back. Not a stored property of its own.
    std::string UndecryptedProxyPassword;
    bool UseProxy = false;
    bool UseAuthorization = false;
    int32_t TimeOutTime = 180;
    int32_t ValidTimeOutTime = 15;
    int32_t MaxThreads = 4;
    int32_t MaxConnects = 4;
    int32_t MaxProgressCount = 4;
    int32_t MaxResults = 50;
    int32_t ResultsPerEngine = 10;
    int32_t SearchScheme = 0;
    bool OrEnabled = true;
    bool DelUnreachAfterValidate = false;
    std::string Country = "Russian\\";
    bool MarkKeywords = true;
    bool AutoDeleteDup = false;
    bool AutoValidate = false;
    TColor HTMLTextColor = 0;
    TColor HTMLALinkColor = 16711680;
    TColor HTMLBgColor = 16777215;
    TColor HTMLLinkColor = 16711680;
    TColor HTMLVLinkColor = 255;
    TColor HTMLKeywordColor = 255;
    TColor HTMLBackgroundKeywordColor = 65535;
    std::string HTMLFontName = "Tahoma";
    int32_t HTMLFontSize = 10;
    int32_t SpellLanguage = 1049;
    std::string SpellCustomDic;
    bool SpellShowMessage = false;
    std::string SpellMessage = "Spell checking complete";
    bool ViewLinks = true;
    bool ViewFullDescription = true;
    bool ViewSearchEngine = true;
    bool ViewDate = true;
    bool ViewScheme = true;
    bool ViewScore = true;
    bool ViewDocSize = true;
    int32_t ViewThreadsBy = 1;
    int32_t ViewFThreadsBy = 2;
    bool ViewRecordsDetails = true;
    bool OpenLinkOnDClick = true;
    bool AutoSave = true;
    bool MarkAfterVisit = true;
    int32_t MaxLResPerDisk = 20;
    int32_t MaxLResults = 200;
    std::string LocSearchMasks = "*.txt *.htm *.html *.diz";
    std::string Drives;
    bool CaseInsensetive = true;
    bool LocSearch_Archive = true;
    bool LocSearch_Readonly = true;
    bool LocSearch_System = true;
    bool LocSearch_Hidden = true;
    bool LocSearch_IncSubDirs = true;
    bool LocSearch_SearchFilename = false;
    bool DoLocalSearch = false;
    std::string DefSesAuthor;
    std::string DefAuthURL = "http://";
    bool AutoCloseProgress = false;
    int32_t LogFileSize = 30;
    // Not of the original set: the engine files' scrambling key (was built in) and the
    // user agent sent to engines and checked links (some answer an old one badly). A settings
    // file that names one keeps it.
    std::string DataFileKey;
    std::string UserAgent = kPresentDayUserAgent;
    // Limits against hostile servers: the largest result page taken (in MB), and the slowest
    // transfer kept (bytes per second, measured over MinTransferSpeedTime seconds once data flows).
    int32_t MaxPageSizeMB = 8;
    int32_t MinTransferSpeed = 1024;
    int32_t MinTransferSpeedTime = 15;
    // Tracking parameters (utm_* and the like) are taken out of result links; ExtraTrackers
    // names more of them (blank, comma or semicolon separated; "name*" for a prefix).
    bool RemoveTrackers = true;
    std::string ExtraTrackers;
    // The views and the shown report take the desktop's palette until the user chooses colours
    // (a colour box or a scheme); Reset returns to it. A file from before keeps its colours.
    bool DesktopColors = true;
    // A search, validation, file search or import that ends while the window is not active
    // tells the user (a desktop notification and the window's urgency hint).
    bool NotifyWhenDone = true;

    TFinderOpts();

    // Loads every stored value that is present and valid; the rest keep their current value.
    // `path` empty means the user's settings file.
    bool Load(const std::string& path = {});
    // Writes every property; the proxy password in its protected form. Writes nothing when
    // the password cannot be protected (a damaged key file) or the file cannot be written
    // whole, and says why in `error`.
    bool Save(const std::string& path = {}, std::string* error = nullptr) const;

    static std::string DefaultSettingsPath();

    // Brings values a hand-edited file may hold back into the ranges the preferences allow.
    // Returns one line per value changed, for the log.
    std::vector<std::string> ClampToRanges();
};

// Calls v(name, field) for every persisted property, in declaration order.
template <class Opts, class Visitor> void VisitProperties(Opts& o, Visitor&& v) {
    // clang-format off
#define QP(name) v(#name, o.name)
    QP(AutoStart); QP(CloseAsMinimize); QP(ToTray); QP(OpenLast); QP(NewBrowserWindow); QP(LastFile);
    QP(LastDir); QP(AppPath); QP(ReadTime); QP(Advanced); QP(UseGlobalCategorySet); QP(ShownItems);
    QP(ShowSplash); QP(Language); QP(Priority); QP(Proxy); QP(ProxyPort); QP(ProxyUserName);
    QP(ProxyPassword); QP(UseProxy); QP(UseAuthorization); QP(TimeOutTime); QP(ValidTimeOutTime);
    QP(MaxThreads); QP(MaxConnects); QP(MaxProgressCount); QP(MaxResults); QP(ResultsPerEngine);
    QP(SearchScheme); QP(OrEnabled); QP(DelUnreachAfterValidate); QP(Country); QP(MarkKeywords);
    QP(AutoDeleteDup); QP(AutoValidate); QP(HTMLTextColor); QP(HTMLALinkColor); QP(HTMLBgColor);
    QP(HTMLLinkColor); QP(HTMLVLinkColor); QP(HTMLKeywordColor); QP(HTMLBackgroundKeywordColor);
    QP(HTMLFontName); QP(HTMLFontSize); QP(SpellLanguage); QP(SpellCustomDic); QP(SpellShowMessage);
    QP(SpellMessage); QP(ViewLinks); QP(ViewFullDescription); QP(ViewSearchEngine); QP(ViewDate);
    QP(ViewScheme); QP(ViewScore); QP(ViewDocSize); QP(ViewThreadsBy); QP(ViewFThreadsBy);
    QP(ViewRecordsDetails); QP(OpenLinkOnDClick); QP(AutoSave); QP(MarkAfterVisit); QP(MaxLResPerDisk);
    QP(MaxLResults); QP(LocSearchMasks); QP(Drives); QP(CaseInsensetive); QP(LocSearch_Archive);
    QP(LocSearch_Readonly); QP(LocSearch_System); QP(LocSearch_Hidden); QP(LocSearch_IncSubDirs);
    QP(LocSearch_SearchFilename); QP(DoLocalSearch); QP(DefSesAuthor); QP(DefAuthURL);
    QP(AutoCloseProgress); QP(LogFileSize); QP(DataFileKey); QP(UserAgent);
    QP(MaxPageSizeMB); QP(MinTransferSpeed); QP(MinTransferSpeedTime); QP(RemoveTrackers);
    QP(ExtraTrackers); QP(DesktopColors); QP(NotifyWhenDone);
#undef QP
    // clang-format on
}
