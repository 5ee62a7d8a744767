/*
 * Checks switching the program's language while windows are open, with the settings folder
 * redirected to a temporary directory. SwitchLanguage refuses an incomplete string table and a
 * component that is loading or being designed; otherwise it raises OnSwitchBefore, changes the
 * table, lets the windows read their texts again and raises OnSwitchAfter. The choice is recorded
 * in an ini file if the language has an abbreviation. SwitchLanguageKeeping puts a save and a load
 * callback around the same switch, both given one temporary file. The string tables are global, so
 * the fixture restores them after a test.
 */
#include "app/languagevcl.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "platform/ini/inifile.h"
#include "platform/ini/settingsfolder.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"

namespace {

// A small window that takes its texts from the string table, as every
// window of the program does.
class TSmallForm : public QWidget {
 public:
  TSmallForm() {
    auto* layout = new QVBoxLayout(this);
    label = new QLabel(this);
    button = new QPushButton(this);
    layout->addWidget(label);
    layout->addWidget(button);
    // Needs both child widgets, so it runs after they are made.
    Retranslate();
    // A fixed size, so that images grabbed before and after a switch can be compared.
    resize(700, 80);
  }
  QLabel* label;
  QPushButton* button;
  int retranslated = 0;

 protected:
  void changeEvent(QEvent* e) override {
    // Qt announces a new language to a widget as an event; the texts stay as they are unless the
    // form loads them again.
    if (e->type() == QEvent::LanguageChange) Retranslate();
    QWidget::changeEvent(e);
  }

 private:
  void Retranslate() {
    label->setText(QString::fromStdString(LoadStr(sidLangTempSaveFailed)));
    button->setText(QString::fromStdString(LoadStr(sidLangChoiceNotRecorded)));
    ++retranslated;
  }
};

class LanguageSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    ASSERT_TRUE(dir.isValid());
    // Recorded choices and temporary files now go below the test's own directory, so
    // RecordedLanguage starts out as lgMax, which stands for none.
    SetSettingsFolder(dir.path().toStdString());
  }
  void TearDown() override {
    SetSettingsFolder("");
    // Undoes replaced tables and also selects Traditional Chinese again, which the tests take as
    // their starting language.
    RestoreStringTables();
  }
  QTemporaryDir dir;
  TScriptedDialogsScope script;
};

TEST_F(LanguageSwitch, OpenWindowsRedrawInTheNewLanguage) {
  TSmallForm form;
  const QImage before = form.grab().toImage();
  TLanguageVcl lang(nullptr);
  std::vector<std::string> log;
  // Both handlers note the language and the label's text at that moment, which shows on which side
  // of the redraw they run.
  lang.OnSwitchBefore = [&](TLanguageVcl* s) {
    log.push_back("before " + std::to_string(s->GetLanguage()) + " " +
                  form.label->text().toStdString());
  };
  lang.OnSwitchAfter = [&](TLanguageVcl* s) {
    log.push_back("after " + std::to_string(s->GetLanguage()) + " " +
                  form.label->text().toStdString());
  };
  // Kept now, because LoadStr follows the current table and gives English after the switch.
  const std::string cht = LoadStr(sidLangTempSaveFailed);

  ASSERT_TRUE(lang.SwitchLanguage(lgENU));
  EXPECT_EQ(GetStringLanguage(), "en-US");
  EXPECT_EQ(form.label->text().toStdString(), LoadStr(sidLangTempSaveFailed));
  EXPECT_EQ(form.button->text().toStdString(), LoadStr(sidLangChoiceNotRecorded));
  EXPECT_NE(form.label->text().toStdString(), cht);
  EXPECT_EQ(form.label->text().left(14), "The settings c");
  const QImage english = form.grab().toImage();
  EXPECT_NE(english, before);
  // The events come around the re-reading of the windows.
  ASSERT_EQ(log.size(), 2u);
  // lgCHT is 0 and lgENU is 1. The first entry still has the old label text, the second already
  // the new one.
  EXPECT_EQ(log[0], "before 0 " + cht);
  EXPECT_EQ(log[1], "after 1 " + LoadStr(sidLangTempSaveFailed));

  ASSERT_TRUE(lang.SwitchLanguage(lgCHT));
  EXPECT_EQ(form.label->text().toStdString(), cht);
  // Pixel for pixel the first image: going back leaves no trace of the longer or shorter English
  // texts in the layout.
  EXPECT_EQ(form.grab().toImage(), before);
  EXPECT_TRUE(script->Calls().empty());
}

TEST_F(LanguageSwitch, ChoiceIsRecordedOnlyForThreeLetterLanguages) {
  TLanguageVcl lang(nullptr);
  EXPECT_EQ(TLanguageVcl::RecordedLanguage(), lgMax);
  struct Step {
    int lang;
    bool switched;
    tagLang current;
    const char* code;
    tagLang recorded;
  };
  // The rows build on each other: a refused step keeps the language of the row before, and a
  // switch that is not recorded keeps the older record. So lgJPN stays recorded through the two
  // rows after it, although the program already runs in other languages.
  const Step steps[] = {
      {lgJPN, true, lgJPN, "ja-JP", lgJPN},
      {lgCHK, true, lgCHK, "zh-HK", lgJPN},  // no abbreviation: the last one stays
      {lgCHSG, true, lgCHSG, "zh-SG", lgJPN},
      {lgCHS, true, lgCHS, "zh-CN", lgCHS},
      {lgMax, false, lgCHS, "zh-CN", lgCHS},  // the end mark is no language
      {-1, false, lgCHS, "zh-CN", lgCHS},
  };
  int events = 0;
  lang.OnSwitchAfter = [&](TLanguageVcl*) { ++events; };
  int expectEvents = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(lang.SwitchLanguage(s.lang), s.switched) << s.lang;
    // The bool adds 1 for a switch and 0 for a refusal, so the total is 4 after the six steps.
    expectEvents += s.switched;
    EXPECT_EQ(events, expectEvents) << s.lang;
    EXPECT_EQ(lang.GetLanguage(), s.current) << s.lang;
    EXPECT_EQ(GetStringLanguage(), s.code) << s.lang;
    EXPECT_EQ(TLanguageVcl::RecordedLanguage(), s.recorded) << s.lang;
  }
  // The value lies in the user's settings file, keyed by the program.
  TIniFile ini(TLanguageVcl::ChoiceFileName());
  // Japanese and later Simplified Chinese were written, yet one entry remains: the second replaced
  // the first under the same key.
  EXPECT_EQ(ini.ReadSection("Locales").size(), 1u);
  EXPECT_EQ(QFileInfo(QString::fromStdString(ini.FileName())).dir().path(), dir.path());
}

// A language is there to switch to only with a text for every entry of the
// Traditional table; otherwise its name would show Traditional Chinese.
TEST_F(LanguageSwitch, OnlyCompleteTablesAreSwitchedTo) {
  // Finds the numbers that have a text by probing 0 to 19999 while the Traditional table is
  // current.
  const std::vector<int> ids = [] {
    std::vector<int> v;
    for (int id = 0; id < 20000; ++id)
      if (!LoadStr(id).empty()) v.push_back(id);
    return v;
  }();
  // Guards the loops below, which would pass without checking anything if no text were found.
  ASSERT_GT(ids.size(), 500u);
  std::map<int, std::string> traditional;
  // Copies taken before the first switch, as the reference for counting changed texts.
  for (int id : ids) traditional[id] = LoadStr(id);
  // Han ideographs, and the Traditional forms the Simplified tables must not keep.
  const QRegularExpression han("[\\x{4e00}-\\x{9fff}]");
  const QRegularExpression traditionalOnly("[線點圓資錯檔們這與會實輸]");

  struct TCase {
    tagLang Lang;
    bool Accepted;
  } cases[] = {{lgCHT, true}, {lgENU, true}, {lgCHS, true}, {lgCHK, true}, {lgCHSG, true}, {lgJPN, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(LanguageTable[c.Lang].Code);
    TLanguageVcl lang(nullptr);
    // The current table is global and still belongs to the previous row, so a row selects
    // Traditional Chinese explicitly before it switches.
    ASSERT_TRUE(SetStringLanguage("zh-TW"));
    EXPECT_EQ(lang.SwitchLanguage(c.Lang), c.Accepted);
    const std::vector<int> missing = MissingStrings(LanguageTable[c.Lang].Code);
    EXPECT_EQ(missing.empty(), c.Accepted) << missing.size() << " texts missing";
    if (!c.Accepted) {
      EXPECT_EQ(GetStringLanguage(), "zh-TW");
      continue;
    }
    // Every text is the table's own: worded in English, or converted.
    int changed = 0;
    for (int id : ids) {
      const QString text = QString::fromStdString(LoadStr(id));
      if (c.Lang == lgENU) {
        EXPECT_FALSE(text.contains(han)) << id << " " << text.toStdString();
      }
      if (c.Lang == lgCHS || c.Lang == lgCHSG) {
        EXPECT_FALSE(text.contains(traditionalOnly)) << id << " " << text.toStdString();
      }
      // Some texts may rightly be the same in both languages, so differences are counted rather
      // than demanded of each text.
      changed += text.toStdString() != traditional[id];
    }
    if (c.Lang == lgENU || c.Lang == lgCHS || c.Lang == lgCHSG || c.Lang == lgJPN) {
      // With 600 texts, for example, more than 200 must differ; a table that merely repeated the
      // Traditional texts would score 0.
      EXPECT_GT(changed, int(ids.size()) / 3);
    }
  }

  // A table that lacks one text is not switched to: nothing changes, no
  // event, nothing recorded.
  RestoreStringTables();
  std::string partial;
  // Writes one line per entry, with number, tab and text, for all entries but 9557, which
  // MissingStrings then has to name.
  for (const auto& [id, text] : traditional)
    if (id != 9557) partial += std::to_string(id) + "\tx\n";
  ReplaceStringTable("en-US", partial);
  EXPECT_EQ(MissingStrings("en-US"), std::vector<int>{9557});
  // The loop above has already recorded choices, so the refusal is compared with this value and
  // not with lgMax.
  const tagLang recorded = TLanguageVcl::RecordedLanguage();
  TLanguageVcl lang(nullptr);
  int events = 0;
  lang.OnSwitchBefore = [&](TLanguageVcl*) { ++events; };
  EXPECT_FALSE(lang.SwitchLanguage(lgENU));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(lang.GetLanguage(), lgCHT);
  EXPECT_EQ(GetStringLanguage(), "zh-TW");
  EXPECT_EQ(TLanguageVcl::RecordedLanguage(), recorded);
  EXPECT_TRUE(script->Calls().empty());
}

TEST_F(LanguageSwitch, NothingWhileDesignedOrLoading) {
  TLanguageVcl lang(nullptr);
  int events = 0;
  lang.OnSwitchBefore = [&](TLanguageVcl*) { ++events; };
  // Two separate reasons to refuse: loading ends before designing is set, so the second call is
  // refused for designing alone.
  lang.BeginLoading();
  EXPECT_FALSE(lang.SwitchLanguage(lgENU));
  lang.FinishLoading();
  lang.SetDesigning(true);
  EXPECT_FALSE(lang.SwitchLanguage(lgENU));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(GetStringLanguage(), "zh-TW");
  EXPECT_EQ(TLanguageVcl::RecordedLanguage(), lgMax);
}

TEST_F(LanguageSwitch, ChoiceThatCannotBeRecordedIsReportedAndTheSwitchGoesOn) {
  // A folder where the settings file should be: the write fails.
  ASSERT_TRUE(QDir(dir.path()).mkdir("Meskora.ini"));
  TLanguageVcl lang(nullptr);
  script->ExpectMessageBox(IDOK);
  EXPECT_TRUE(lang.SwitchLanguage(lgENU));
  ASSERT_EQ(script->Calls().size(), 1u);
  // rfind with position 0 tests for a prefix, so details may follow the text. LoadStr runs after
  // the switch here, so the message is expected in English.
  EXPECT_EQ(script->Calls()[0].Text.rfind(LoadStr(sidLangChoiceNotRecorded), 0), 0u);
  EXPECT_EQ(lang.GetLanguage(), lgENU);
}

// The settings saved around a switch: the temporary file lies in a private
// folder of the user, every step is checked, and a failure keeps what is in
// memory and says so.
TEST_F(LanguageSwitch, TemporarySettingsAreCheckedAndKeptPrivate) {
  const QString cwd = QDir::currentPath();
  struct Case {
    const char* what;
    int save;  // 1 saved, 0 failed, -1 throws
    bool loadOk;
    int message;  // expected text id, 0 none
    bool loadCalled;
  };
  const Case cases[] = {
      {"all well", 1, true, 0, true},
      {"save fails", 0, true, sidLangTempSaveFailed, false},
      {"save throws", -1, true, sidLangTempSaveFailed, false},
      {"load fails", 1, false, sidLangTempLoadFailed, true},
  };
  // Whatever save and load report, the switch itself must succeed; a failed save merely means that
  // load is not called.
  for (const Case& c : cases) {
    TLanguageVcl lang(nullptr);
    // The script lives for the whole test; without this the count of one message would include
    // those of earlier rows.
    script->ClearCalls();
    std::string saved, loaded;
    if (c.message) script->ExpectMessageBox(IDOK);
    // A failed save is told before the switch, in the language on screen.
    const std::string saveText = LoadStr(sidLangTempSaveFailed);
    const bool switched = lang.SwitchLanguageKeeping(
        lgENU,
        [&](const std::string& f) {
          saved = f;
          // The exception must not leave SwitchLanguageKeeping; it counts as a failed save, just
          // like a returned false.
          if (c.save < 0) throw EIniFileException("disk full");
          if (c.save > 0) TIniFile(f).WriteString("Desktop", "Caption", "x");
          return c.save > 0;
        },
        [&](const std::string& f) {
          loaded = f;
          return c.loadOk;
        });
    EXPECT_TRUE(switched) << c.what;
    EXPECT_EQ(lang.GetLanguage(), lgENU) << c.what;
    ASSERT_FALSE(saved.empty()) << c.what;
    const QFileInfo info(QString::fromStdString(saved));
    EXPECT_EQ(info.fileName(), "_tmp_.ini") << c.what;
    EXPECT_NE(info.dir().path(), cwd) << c.what;
    EXPECT_TRUE(info.dir().path().startsWith(dir.path())) << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(info.dir().path().toLocal8Bit().constData(), &st), 0);
    // Permission bits alone: read, write and search for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
    EXPECT_EQ(!loaded.empty(), c.loadCalled) << c.what;
    if (c.loadCalled) {
      EXPECT_EQ(loaded, saved) << c.what;
    }
    if (c.message) {
      // A failed load comes after the switch, so its text is looked up now, in English, while the
      // save text was kept from before.
      const std::string text =
          c.message == sidLangTempSaveFailed ? saveText : LoadStr(c.message);
      ASSERT_EQ(script->Calls().size(), 1u) << c.what;
      EXPECT_EQ(script->Calls()[0].Text.rfind(text, 0), 0u) << c.what;
    } else {
      EXPECT_TRUE(script->Calls().empty()) << c.what;
    }
    // Back to Traditional Chinese; otherwise the next row would read saveText in English and could
    // not tell in which language the message came.
    RestoreStringTables();
  }
  EXPECT_FALSE(QFile::exists(cwd + "/_tmp_.ini"));
}

TEST_F(LanguageSwitch, NoPrivateFolderMeansNoSaveAndAMessage) {
  // The settings folder cannot be made: a file stands in its way.
  const QString blocker = dir.filePath("blocked");
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  SetSettingsFolder((blocker + "/sub").toStdString());
  TLanguageVcl lang(nullptr);
  bool saveCalled = false, loadCalled = false;
  const std::string saveText = LoadStr(sidLangTempSaveFailed);
  // The choice cannot be recorded either: two messages.
  script->ExpectMessageBox(IDOK);
  script->ExpectMessageBox(IDOK);
  // The callbacks set their flag while returning true, so an unwanted call shows even though it
  // reports success.
  EXPECT_TRUE(lang.SwitchLanguageKeeping(
      lgENU, [&](const std::string&) { return saveCalled = true; },
      [&](const std::string&) { return loadCalled = true; }));
  EXPECT_FALSE(saveCalled);
  EXPECT_FALSE(loadCalled);
  ASSERT_EQ(script->Calls().size(), 2u);
  // The save message comes first, in the language on screen before the switch; the one about the
  // choice follows.
  EXPECT_EQ(script->Calls()[0].Text.rfind(saveText, 0), 0u);
}

}  // namespace
