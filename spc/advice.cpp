/*
 * Maps a capability value to a grade and an advice text through tables of value ranges. Each
 * concrete table fills itself on construction: a readable table file wins, otherwise the built-in
 * entries are added, with their texts loaded from the string table at that moment. Reload replaces
 * the four tables in the process-wide holder. The registered reset empties the holder, so Reload
 * must run again before a table is used.
 */
#include "spc/advice.h"

#include <filesystem>
#include <sstream>

#include "core/session/session.h"
#include "platform/diag/diagnostics.h"
#include "platform/strings/strings.h"
#include "platform/vcl/fileio.h"

namespace {

struct TBuiltIn {
  const char* Id;
  float Low, High;
  int Text;
};

// Neighbouring ranges share a bound and Lookup takes the first match, so the order decides the
// edges: 0 gives A+ and 0.125 gives A. The first range takes in everything below 0, so a signed
// value has to be made absolute before the lookup.
const TBuiltIn CaEntries[] = {
    {"A+", -1e20f, 0.0f, 9101}, {"A", 0.0f, 0.125f, 9100}, {"B", 0.125f, 0.25f, 9102},
    {"C", 0.25f, 0.5f, 9103},   {"D", 0.5f, 1e20f, 9104},
};

// Listed from the best down, so a shared bound earns the better grade: 1.33 is A, not B.
const TBuiltIn CpEntries[] = {
    {"A+", 1.67f, 1e20f, 9201}, {"A", 1.33f, 1.67f, 9200}, {"B", 1.0f, 1.33f, 9202},
    {"C", 0.67f, 1.0f, 9203},   {"D", -1e20f, 0.67f, 9204},
};

const TBuiltIn CpPEntries[] = {
    {"1", 2.0f, 1e20f, 9301},   {"2", 1.76f, 2.0f, 9302},   {"3", 1.73f, 1.76f, 9303},
    {"4", 1.7f, 1.73f, 9304},   {"5", 1.66f, 1.7f, 9305},   {"6", 1.63f, 1.66f, 9306},
    {"7", 1.6f, 1.63f, 9307},   {"8", 1.58f, 1.6f, 9308},   {"9", 1.46f, 1.58f, 9309},
    {"10", 1.33f, 1.46f, 9310}, {"11", 1.0f, 1.33f, 9311},  {"12", 0.67f, 1.0f, 9312},
    {"13", -1e20f, 0.67f, 9313},
};

template <std::size_t N>
int AddBuiltIn(TValTab& tab, const TBuiltIn (&entries)[N]) {
  for (const auto& e : entries) tab.Add(TValMsg(e.Id, LoadStr(e.Text), TValRange(e.Low, e.High)));
  return static_cast<int>(N);
}

}  // namespace

TValTab::TValTab(std::string title, std::string fileName)
    : TMapArr<TValMsg>(5, 0, 5), FileName(std::move(fileName)), Title(std::move(title)) {}

TIDMsg TValTab::Lookup(float v) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TValMsg& e = At(i);
    if (e.Low <= v && v <= e.High) return TIDMsg(e.Id, e.Message);
  }
  // A NaN fails the comparisons of each entry and ends here too.
  return TIDMsg();
}

void TValTab::WriteTable(std::ostream& os) const {
  WriteTextLine(os, Title);
  WriteIntLine(os, GetCount());
  for (int i = 0; i < GetCount(); ++i) {
    const TValMsg& e = At(i);
    WriteTextLine(os, "[" + SpcFloatText(e.Low) + "," + SpcFloatText(e.High) + "]" + e.Id + ":" +
                          e.Message);
  }
}

bool TValTab::Save(const std::string& path) const {
  std::ostringstream os(std::ios::binary);
  WriteTable(os);
  const std::string data = os.str();
  try {
    WriteFileReplacing(path.empty() ? FileName : path,
                       reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool TValTab::ReadTable(std::string_view data, std::string* error) {
  // Table files are made by hand: the last line may lack its line feed.
  TSpcLineReader in(data, false);
  const std::string title = in.Text(256);
  const int n = in.Count(20, MaxAdviceEntries, 5, "entry");
  // Collected apart from the table, so an error in a late line leaves no half-read entries for the
  // defaults to be mixed with.
  TMapArr<TValMsg> entries(5, 0, 5);
  for (int i = 0; i < n && in.Ok(); ++i) {
    char c;
    float low = 0.0f, high = 0.0f;
    // Reads the [low,high] part that WriteTable puts first; the three characters are skipped
    // without being compared.
    in.ExtractChar(c);
    in.ExtractFloat(low);
    in.ExtractChar(c);
    in.ExtractFloat(high);
    in.ExtractChar(c);
    std::string id = in.Text(256, ':');
    std::string message = in.Text(256);
    // An entry without a grade is dropped without an error; TValRange puts reversed bounds in
    // order.
    if (in.Ok() && !id.empty())
      entries.Add(TValMsg(std::move(id), std::move(message), TValRange(low, high)));
  }
  if (!in.Ok()) {
    if (error) *error = in.Error();
    return false;
  }
  Title = title;
  for (int i = 0; i < entries.GetCount(); ++i) Add(entries.At(i));
  return true;
}

// To be called from the constructor of a concrete table: in TValTab's own constructor the virtual
// LoadDefaults would still be the base version, which adds nothing.
void TValTab::LoadFileOrDefaults() {
  std::error_code ec;
  if (std::filesystem::exists(FileName, ec)) {
    try {
      const auto bytes = ReadWholeFile(FileName, MaxSpcFileBytes);
      std::string why;
      if (ReadTable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why))
        return;
      DiagWrite("Advice table \"" + FileName + "\" is damaged (" + why + "); built-in entries used");
    } catch (const std::exception& e) {
      DiagWrite(e.what());
    }
  }
  LoadDefaults();
}

TCaHlp::TCaHlp(const std::string& fileName) : TValTab(LoadStr(9750), fileName) {
  LoadFileOrDefaults();
}
int TCaHlp::LoadDefaults() { return AddBuiltIn(*this, CaEntries); }

TCpHlp::TCpHlp(const std::string& fileName) : TValTab(LoadStr(9751), fileName) {
  LoadFileOrDefaults();
}
int TCpHlp::LoadDefaults() { return AddBuiltIn(*this, CpEntries); }

// The base constructor has loaded the entries by now, so without a usable file Cpk has the same
// ranges as Cp.
TCpkHlp::TCpkHlp(const std::string& fileName) : TCpHlp(fileName) { Title = LoadStr(9753); }

TCpPHlp::TCpPHlp(const std::string& fileName) : TValTab(LoadStr(9752), fileName) {
  LoadFileOrDefaults();
}
int TCpPHlp::LoadDefaults() { return AddBuiltIn(*this, CpPEntries); }

int THlpExpert::Reload() {
  // Frees the old tables: a pointer taken from the holder earlier must not be used after this.
  Ca.reset();
  Cp.reset();
  Cpk.reset();
  CpP.reset();
  Ca = std::make_unique<TCaHlp>("Ca.txt");
  Cp = std::make_unique<TCpHlp>("Cp.txt");
  Cpk = std::make_unique<TCpkHlp>("Cpk.txt");
  CpP = std::make_unique<TCpPHlp>("CpP.txt");
  return 1;
}

namespace {
// Empty, as before the first Reload.
void ResetHlpExpert() {
  THlpExpert& h = HlpExpert();
  h.Ca.reset();
  h.Cp.reset();
  h.Cpk.reset();
  h.CpP.reset();
}
[[maybe_unused]] const bool InSession = AddLayerReset(&ResetHlpExpert);
}  // namespace

THlpExpert& HlpExpert() {
  static THlpExpert holder;
  return holder;
}
