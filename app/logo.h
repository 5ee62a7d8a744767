#pragma once
// The start-up splash: TLogo, a component the main window holds, shows the
// splash window THeadDlg for 1500 ms while the main window is built.
// The picture is either the component's own bitmap or a picture file beside
// the program; MakeSplashPicture draws the program's own splash picture for
// callers that have no file. The sound plays through Qt Multimedia where the
// build found it; without it, or for a file that is missing, it is skipped.
#include <QDialog>
#include <memory>
#include <string>

#include "platform/component/component.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/graphics.h"

class QLabel;

class THeadDlg : public QDialog {
 public:
  explicit THeadDlg(QWidget* parent = nullptr);
  ~THeadDlg() override;

  QLabel* Image1;
  QLabel* txtVer;
  QLabel* txtProductID;
  QLabel* txtDescript;

  std::string FileName;  // picture file, used when Image1 has no picture
  std::string WavName;   // sound file

  // Image1's picture and the window's size from it (empty picture: none).
  void SetPicture(const TBitmap* bitmap);
  bool HasPicture() const;
  // The centre position and picture load of the window's show; also run by
  // showEvent.
  void FormShow();
  // Whether the sound was started (never where the build has no sound
  // player: Qt Multimedia is optional).
  bool SoundStarted() const { return FSoundStarted; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool FSoundStarted = false;
};

// The one splash window while TLogo::Show runs, else null.
extern THeadDlg* HeadDlg;

class TLogo : public TComponent {
 public:
  explicit TLogo(TComponent* owner);
  ~TLogo() override;

  bool Enabled = false;
  bool VerShow = false;
  int VerLeft = 100, VerTop = 100;
  std::string VerMsg;
  std::string FileName;
  std::string WavName;
  std::string ProductID;
  int ProductIDLeft = 0, ProductIDTop = 0;
  std::string Description;
  int DescriptionLeft = 0, DescriptionTop = 0;

  const TFont& GetVerFont() const { return FVerFont; }
  void SetVerFont(const TFont& font) { FVerFont.Assign(font); }
  const TFont& GetProductIDFont() const { return FProductIDFont; }
  void SetProductIDFont(const TFont& font) { FProductIDFont.Assign(font); }
  const TFont& GetDescriptionFont() const { return FDescriptionFont; }
  void SetDescriptionFont(const TFont& font) { FDescriptionFont.Assign(font); }

  // The component's own picture; it takes precedence over FileName. A
  // copy is kept; null empties it (width 0).
  TBitmap* GetPicture() { return FPicture.get(); }
  void SetPicture(const TBitmap* bitmap);

  // Shows the splash window and pumps the event loop for 1500 ms, then
  // frees the window. The folder of the program names the files.
  void Show();
  // Called once the window is up, before the wait (tests look at it here).
  std::function<void(THeadDlg*)> OnShown;

 protected:
  void Loaded() override;

 private:
  std::unique_ptr<TBitmap> FPicture;
  TFont FVerFont, FProductIDFont, FDescriptionFont;
};

// The program's own splash picture (width x height), drawn by code: a
// gradient field, a stylised measuring stage with a probed circle and the
// program's name.
void MakeSplashPicture(TBitmap* bitmap, int width = 480, int height = 300);

// The folder of the running program, with a trailing '/'.
std::string ProgramFolder();
