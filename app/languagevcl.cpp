/*
 * Switches the interface among the entries of one language table and keeps the choice between
 * runs. A switch first tests that the texts are complete and makes their table current, then
 * records the abbreviation and sends each widget a LanguageChange event between the two callbacks.
 * The keeping variant wraps this in a save and a load of the settings through a temporary file.
 * Trouble with the files is reported to the operator but does not stop the switch.
 */
#include "app/languagevcl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QWidget>
#include <cstring>

#include "platform/ini/inifile.h"
#include "platform/ini/settingsfolder.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"

// The order must follow tagLang, since loop indexes are cast straight to it. Loops stop before
// lgMax, because the null pointers of the end mark must not reach strlen.
const TLanguageInfo LanguageTable[lgMax + 1] = {
    {0x0404, "CHT", "zh-TW"}, {0x0409, "ENU", "en-US"}, {0x0804, "CHS", "zh-CN"},
    {0x0C04, "", "zh-HK"},    {0x1004, "", "zh-SG"},    {0x0011, "JPN", "ja-JP"},
    {0xFFFF, nullptr, nullptr},
};

namespace {

constexpr const char* ChoiceSection = "Locales";

std::string ProgramPath() { return QCoreApplication::applicationFilePath().toStdString(); }

void Report(int id, const std::string& detail) {
  std::string text = LoadStr(id);
  if (!detail.empty()) text += "\n" + detail;
  Dialogs().MessageBox(nullptr, text, QCoreApplication::applicationName().toStdString(),
                       MB_OK | MB_ICONWARNING);
}

// Every open window re-reads its texts.
void RetranslateWindows() {
  for (QWidget* w : QApplication::allWidgets()) {
    QEvent e(QEvent::LanguageChange);
    QCoreApplication::sendEvent(w, &e);
  }
}

}  // namespace

TLanguageVcl::TLanguageVcl(TComponent* owner) : TComponent(owner) {}

std::string TLanguageVcl::ChoiceFileName() {
  const std::string folder = SettingsFolder();
  return folder.empty() ? std::string() : folder + "/Meskora.ini";
}

std::string TLanguageVcl::TempFolder() {
  const std::string base = SettingsFolder();
  if (base.empty()) return std::string();
  const std::string dir = base + "/language-switch";
  struct stat st {};
  // lstat looks at a symbolic link itself, so a link put in this place fails the folder test
  // below. The second call fills st for a folder just made, which then passes the same tests.
  if (::lstat(dir.c_str(), &st) != 0) {
    if (::mkdir(dir.c_str(), 0700) != 0) return std::string();
    if (::lstat(dir.c_str(), &st) != 0) return std::string();
  }
  // Only a real folder of this user, closed to everyone else.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return std::string();
  // A mode of 0755 leaves 0055 after the mask, so it is tightened to 0700; a chmod that fails
  // gives no folder at all.
  if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return std::string();
  return dir;
}

std::string TLanguageVcl::TempSettingsFile() {
  const std::string dir = TempFolder();
  return dir.empty() ? std::string() : dir + "/_tmp_.ini";
}

tagLang TLanguageVcl::RecordedLanguage() {
  const std::string file = ChoiceFileName();
  if (file.empty()) return lgMax;
  // A missing key reads as an empty text. The length test below keeps it from matching the empty
  // abbreviation of zh-HK.
  const std::string abbr = TIniFile(file).ReadString(ChoiceSection, ProgramPath(), "");
  for (int i = 0; i < lgMax; ++i)
    if (std::strlen(LanguageTable[i].Abbreviation) == 3 && abbr == LanguageTable[i].Abbreviation)
      return static_cast<tagLang>(i);
  return lgMax;
}

tagLang TLanguageVcl::GetSystemLanguage() {
  const QStringList langs = QLocale::system().uiLanguages();
  // The table is the outer loop, so its order decides and not the user's: a list of en-US, then
  // zh-TW gives lgCHT.
  for (int i = 0; i < lgMax; ++i) {
    const QString code = QString::fromLatin1(LanguageTable[i].Code);
    for (const QString& l : langs)
      if (l.compare(code, Qt::CaseInsensitive) == 0 ||
          QString(l).replace('_', '-').compare(code, Qt::CaseInsensitive) == 0)
        return static_cast<tagLang>(i);
  }
  return lgMax;
}

bool TLanguageVcl::SwitchLanguage(int n) {
  const TComponentState state = ComponentState();
  if (state.Contains(csDesigning) || state.Contains(csLoading)) return false;
  if (n < 0 || n >= lgMax) return false;
  const TLanguageInfo& info = LanguageTable[n];
  // A table that lacks texts would show Traditional Chinese under this
  // language's name: such a language is not there to switch to.
  if (!MissingStrings(info.Code).empty() || !SetStringLanguage(info.Code)) return false;
  // A language without an abbreviation leaves the earlier record as it was.
  if (std::strlen(info.Abbreviation) == 3) {
    const std::string file = ChoiceFileName();
    try {
      // Thrown so that a missing folder takes the same report as a failed write.
      if (file.empty()) throw EIniFileException("no settings folder");
      TIniFile(file).WriteString(ChoiceSection, ProgramPath(), info.Abbreviation);
    } catch (const std::exception&) {
      Report(sidLangChoiceNotRecorded, file);
    }
  }
  // Here LoadStr already uses the new table while GetLanguage still names the old language.
  if (OnSwitchBefore) OnSwitchBefore(this);
  FLanguage = static_cast<tagLang>(n);
  RetranslateWindows();
  if (OnSwitchAfter) OnSwitchAfter(this);
  return true;
}

bool TLanguageVcl::SwitchLanguageKeeping(int n,
                                         const std::function<bool(const std::string&)>& save,
                                         const std::function<bool(const std::string&)>& load) {
  const std::string file = TempSettingsFile();
  bool saved = false;
  if (!file.empty() && save) {
    try {
      saved = save(file);
    } catch (const std::exception&) {
      saved = false;
    }
  }
  // Also reached when there is no folder or no save function. It comes before the switch, so the
  // message is in the old language.
  if (!saved) Report(sidLangTempSaveFailed, file);
  if (!SwitchLanguage(n)) return false;
  if (saved && load) {
    bool loaded = false;
    try {
      loaded = load(file);
    } catch (const std::exception&) {
      loaded = false;
    }
    if (!loaded) Report(sidLangTempLoadFailed, file);
  }
  return true;
}
