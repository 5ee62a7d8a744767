#pragma once
// TLanguageVcl: the interface language switch. The languages are the
// compiled-in string tables (platform/strings); switching sets the table,
// records the choice for the next start in the user's settings file and has
// every open window re-read its texts (Qt's LanguageChange event: a window
// takes its texts from LoadStr in changeEvent).
//
// The choice is kept in the per-user settings folder, file "Meskora.ini",
// section "Locales", the key named by the program's full path (as the
// locale override of the original platform), the value the three-letter
// abbreviation of the language.
#include <functional>
#include <string>

#include "platform/component/component.h"

enum tagLang : int { lgCHT = 0, lgENU, lgCHS, lgCHK, lgCHSG, lgJPN, lgMax };

struct TLanguageInfo {
  unsigned LocaleID;       // Windows locale identifier
  const char* Abbreviation;  // three letters, or empty: not recorded
  const char* Code;        // the string table's language
};
// Indexed by tagLang; index lgMax is the end mark (0xFFFF, no code).
extern const TLanguageInfo LanguageTable[lgMax + 1];

// Texts of the switch's own messages.
enum : int {
  sidLangTempSaveFailed = 11960,
  sidLangTempLoadFailed = 11961,
  sidLangChoiceNotRecorded = 11962,
};

class TLanguageVcl : public TComponent {
 public:
  explicit TLanguageVcl(TComponent* owner);

  tagLang GetLanguage() const { return FLanguage; }

  // Switches to language n (see the header). Nothing while designed or
  // loading, nor for a language without a complete table (one text for
  // every entry of zh-TW); returns whether it switched. A choice that cannot be recorded is reported; the switch
  // itself goes on.
  bool SwitchLanguage(int n);

  // The switch as the main window runs it: save(file) writes the settings
  // to the temporary file, then the language is switched, then load(file)
  // reads them back. The file lies in the switch's private folder. Every
  // step is checked: when the save fails nothing is read back, so the
  // settings in memory stay as they are, and each failure is reported.
  // Returns whether the language was switched.
  bool SwitchLanguageKeeping(int n, const std::function<bool(const std::string&)>& save,
                             const std::function<bool(const std::string&)>& load);

  // The first language 0 .. 5 the user's locale settings list; lgMax when
  // none of them is.
  static tagLang GetSystemLanguage();

  // The recorded language of the program (lgMax when none is recorded).
  static tagLang RecordedLanguage();
  // The user's settings file holding the choice.
  static std::string ChoiceFileName();
  // The private folder of the temporary settings (mode 0700, made when
  // missing; empty when it cannot be made) and the temporary file in it.
  static std::string TempFolder();
  static std::string TempSettingsFile();

  std::function<void(TLanguageVcl* sender)> OnSwitchBefore;
  std::function<void(TLanguageVcl* sender)> OnSwitchAfter;

 private:
  tagLang FLanguage = lgCHT;
};
