// Per-frame image work side by side with the same operation in OpenCV (one
// thread), on 640 x 480 and 2592 x 1944 frames. Every pair is named
// "<work>/ours/<w>/<h>" and "<work>/opencv/<w>/<h>"; after the runs a table
// gives each pair's ratio, our time over OpenCV's (below 1: we are faster),
// from the best of the repetitions of each. On a shared machine run it as
//   bench_opencv_ratio --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/image/bmp24.h"
#include "core/image/chaincode.h"
#include "core/maths/fits.h"
#include "core/image/img.h"

namespace {

// RegisterAll pairs two bodies for each kind of work, and Register turns a pair into four
// benchmarks, one per side and frame size, noting the name of our row in Rows(). Both sides take
// their pixels from Frame or ColourFrame, which give the same picture on every call of one size.
// main registers everything, runs what the command line selects through a TRatioReporter, and the
// reporter then joins the two rows of a pair by name alone. A name built differently on one side
// would therefore drop that pair from the table.
const int kSizes[][2] = {{640, 480}, {2592, 1944}};

// A backlit part: dark discs and ragged blobs (about one per 1000 pixels) on
// a light, slightly noisy background.
TImg Frame(int w, int h) {
  TImg img(w, h, 0);
  // The fixed seed makes every call with the same size give the same pixels, which the two sides
  // of a pair depend on, as each builds its own frame. One more draw anywhere changes all that
  // follow it.
  std::mt19937 rng(42);
  unsigned char** rows = img.Rows();
  // The background lies in 170 to 229 and the parts below in 20 to 79, so kLevel (128) splits them
  // with no doubtful pixels.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[y][x] = static_cast<unsigned char>(170 + rng() % 60);
  // 640 x 480 gives 307 blobs and 2592 x 1944 gives 5038. Blobs may overlap, so there can be fewer
  // contours than that.
  const long long count = static_cast<long long>(w) * h / 1000;
  for (long long k = 0; k < count; ++k) {
    const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
    // The radius runs from 2 to 8. The centre can lie on the border, and the test in the loop then
    // cuts the disc off at the frame's edge.
    const int r = 2 + static_cast<int>(rng() % 7);
    const bool ragged = k % 3 == 0;
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        // Keeps a round disc out of the square: with r = 2 the offset (2, 0) gives 4 and stays,
        // (2, 1) gives 5 and goes.
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
        // Every third blob, the first included, loses about one pixel in five, which leaves holes
        // and a rough edge. The draw is made only for ragged blobs, so the test order matters for
        // the random sequence.
        if (ragged && rng() % 5 == 0) continue;
        rows[y][x] = static_cast<unsigned char>(20 + rng() % 60);
      }
  }
  return img;
}

TBmp24 ColourFrame(int w, int h) {
  const TImg grey = Frame(w, h);
  TBmp24 colour(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The three channels get v, 3v/4 and v/2, rounded down: a grey of 201 becomes 201, 150 and
      // 100.
      const int v = grey.Rows()[y][x];
      colour.Rows()[y][x] = TRGBPixel(v, (v * 3) / 4, v / 2);
    }
  return colour;
}

// The same pixels as an OpenCV matrix (its own copy).
cv::Mat ToMat(const TImg& img) {
  // cv::Mat takes rows before columns, so the height comes first.
  cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC1);
  // Copying row by row through both row pointers means that neither image has to keep its rows end
  // to end in memory.
  for (int y = 0; y < img.GetHeight(); ++y)
    std::memcpy(m.ptr(y), img.Rows()[y], static_cast<size_t>(img.GetWidth()));
  return m;
}
cv::Mat ToMat(const TBmp24& img) {
  // The copy counts on our rows holding three packed bytes per pixel, 1920 bytes for a row of 640.
  // The channels keep the order they are stored in; nothing is converted.
  cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC3);
  for (int y = 0; y < img.GetHeight(); ++y)
    std::memcpy(m.ptr(y), img.Rows()[y], static_cast<size_t>(img.GetWidth()) * 3);
  return m;
}

// The process id keeps two runs at the same time apart, the tag keeps the uses within one run
// apart. The tag comes last so that its extension ends the name, from which cv::imwrite picks the
// format.
std::string TempFile(const std::string& tag) {
  return (std::filesystem::temp_directory_path() /
          ("meskora_cvbench_" + std::to_string(getpid()) + "_" + tag))
      .string();
}

constexpr int kLevel = 128;  // threshold: below it is a part

// Our contours' points, sampled straight into a plain run of points, and
// the fit.
template <class Fit>
int FitEachContour(TChainCodeObjects& contours, std::vector<TPoint3D>& xyz, Fit fit) {
  int fitted = 0;
  for (int k = 0; k < contours.GetCount(); ++k) {
    // Fewer than three points fix no circle, so such a contour is neither fitted nor counted. The
    // fit below takes its count from xyz.size(), so the vector must hold just this contour's
    // points after the call.
    if (SampleContourPoints(contours.GetItems()[k], xyz, 1) < 3) continue;
    float cx, cy, r;
    // Only a return of exactly 1 counts as a fit. The circle itself is dropped; the count is what
    // the callers pass to DoNotOptimize to keep the work alive.
    fitted += fit(xyz.data(), static_cast<int>(xyz.size()), cx, cy, r) == 1;
  }
  return fitted;
}

// The caller owns xyz and passes the same vector on every iteration, so its memory can be reused
// instead of being allocated for each frame.
int FitContours(TChainCodeObjects& contours, std::vector<TPoint3D>& xyz) {
  return FitEachContour(contours, xyz, [](const TPoint3D* p, int n, float& cx, float& cy, float& r) {
    return FitCircleLeastSquares(p, n, cx, cy, r);
  });
}

// The same stage with the closed formula alone: the orthogonal refinement
// is timed apart (bench_fits).
int FitContoursClosed(TChainCodeObjects& contours, std::vector<TPoint3D>& xyz) {
  return FitEachContour(contours, xyz, [](const TPoint3D* p, int n, float& cx, float& cy, float& r) {
    return FitCircleClosedForm(p, n, cx, cy, r);
  });
}

// A plain double circle fit (raw sums, Cramer's rule) of points already in
// a list: the yardstick of the stage above.
int PlainCircleFit(const std::vector<TPoint3D>& p) {
  // With z = x² + y² a circle is z + Dx + Ey + F = 0. Minimising the sum of the squares of that
  // left side gives three linear equations in D, E and F, and these are the sums they need.
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0;
  for (const TPoint3D& q : p) {
    const double x = q.x, y = q.y, z = x * x + y * y;
    sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y, sxz += x * z, syz += y * z;
  }
  const double n = static_cast<double>(p.size());
  const double a[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
  const double b[3] = {-sxz, -syz, -(sxx + syy)};
  auto det = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  // The determinant is zero for an empty list and for points all on one line, which have no
  // circle.
  const double d = det(a);
  if (d == 0) return 0;
  double m[3][3];
  double x[3];
  // Cramer's rule: m is the matrix a with column c replaced by b, and the quotient of determinants
  // is unknown c. x ends up holding D, E and F.
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = j == c ? b[i] : a[i][j];
    x[c] = det(m) / d;
  }
  // D²/4 + E²/4 - F is the squared radius, which must not be negative. A circle about (3, 4) with
  // radius 5 has D = -6, E = -8 and F = 0, and gives 9 + 16 - 0 = 25. The comparison returns as 1
  // or 0.
  return x[0] * x[0] / 4 + x[1] * x[1] / 4 - x[2] >= 0;
}

// Fits an ellipse where our side fits a circle, and reads the contour's own points without a
// sampling step. The fitted counts of the two sides therefore need not agree.
int CvFitContours(const std::vector<std::vector<cv::Point>>& contours) {
  int fitted = 0;
  for (const auto& c : contours) {
    // cv::fitEllipse throws on fewer than five points; our side already starts at three.
    if (c.size() < 5) continue;
    const cv::RotatedRect e = cv::fitEllipse(c);
    fitted += e.size.width > 0;
  }
  return fitted;
}

using Body = std::function<void(benchmark::State&, int, int)>;

// Our rows in the order they were registered: the order of the table.
std::vector<std::string>& Rows() {
  // Created on the first call and shared by Register, which appends, and PrintTable, which reads.
  static std::vector<std::string> rows;
  return rows;
}

void Register(const std::string& work, Body ours, Body opencv) {
  for (const auto& s : kSizes) {
    const int w = s[0], h = s[1];
    char tail[32];
    std::snprintf(tail, sizeof tail, "/%d/%d", w, h);
    // Only our name is listed, such as "invert/ours/640/480"; PrintTable works out the partner
    // from it, so the two names may differ in nothing but the middle part.
    Rows().push_back(work + "/ours" + tail);
    // The lambda holds copies of the body and the size, because the library runs it after Register
    // has returned and its arguments are gone.
    benchmark::RegisterBenchmark((work + "/ours" + tail).c_str(),
                                 [=](benchmark::State& st) { ours(st, w, h); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((work + "/opencv" + tail).c_str(),
                                 [=](benchmark::State& st) { opencv(st, w, h); })
        ->Unit(benchmark::kMicrosecond);
  }
}

// Loading a file our way and OpenCV's: the same file, written once by us.
template <class Img, class Made>
Body LoadOurs(std::string tag, Made (*make)(int, int)) {
  // The library may call a body several times while it looks for a suitable number of iterations.
  // Each call makes and removes its own file, and both steps lie outside the timed loop.
  return [tag, make](benchmark::State& st, int w, int h) {
    const std::string name = TempFile(tag);
    make(w, h).SaveToFile(name);
    // One image takes all the loads here, whereas LoadCv gets a new matrix from each imread.
    Img img;
    // A failed load marks the run as an error, and TRatioReporter keeps such runs out of the
    // table.
    for (auto _ : st)
      if (!img.LoadFromFile(name)) st.SkipWithError("load failed");
    std::filesystem::remove(name);
  };
}

template <class Made>
Body LoadCv(std::string tag, Made (*make)(int, int), int flags) {
  return [tag, make, flags](benchmark::State& st, int w, int h) {
    const std::string name = TempFile(tag);
    // Written with our SaveToFile on this side too, so both readers get a file from the same
    // encoder.
    make(w, h).SaveToFile(name);
    for (auto _ : st) {
      cv::Mat img = cv::imread(name, flags);
      // cv::imread reports an unreadable file by an empty matrix, not by an exception.
      if (img.empty()) st.SkipWithError("load failed");
    }
    std::filesystem::remove(name);
  };
}

void RegisterAll() {
  Register(
      "threshold_into",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h), target;
        for (auto _ : st) {
          img.ThresholdInto(kLevel, &target, 0);
          // Makes the compiler treat the pixels written as needed, so that it cannot drop a pass.
          // Bodies that end in a count or a pointer pass that to DoNotOptimize instead.
          benchmark::ClobberMemory();
        }
      },
      [](benchmark::State& st, int w, int h) {
        // target is declared outside the loop: OpenCV allocates it on the first pass and writes
        // into the same buffer afterwards.
        cv::Mat img = ToMat(Frame(w, h)), target;
        for (auto _ : st) {
          // OpenCV compares with "greater than", so the level is one lower to put the limit in the
          // same place: 127 becomes 255 as a part, 128 becomes 0.
          cv::threshold(img, target, kLevel - 1, 255, cv::THRESH_BINARY_INV);
          benchmark::ClobberMemory();
        }
      });
  Register(
      "threshold_in_place",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h);
        for (auto _ : st) {
          img.Threshold(kLevel, TRGBPixel(0), TRGBPixel(255));
          benchmark::ClobberMemory();
        }
      },
      [](benchmark::State& st, int w, int h) {
        cv::Mat img = ToMat(Frame(w, h));
        for (auto _ : st) {
          // Here the light side becomes 255 and the parts 0, the reverse of threshold_into. From
          // the second pass on the frame holds only these two values and no longer changes.
          cv::threshold(img, img, kLevel - 1, 255, cv::THRESH_BINARY);
          benchmark::ClobberMemory();
        }
      });
  Register(
      "invert",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h);
        for (auto _ : st) {
          img.Invert();
          benchmark::ClobberMemory();
        }
      },
      [](benchmark::State& st, int w, int h) {
        cv::Mat img = ToMat(Frame(w, h));
        for (auto _ : st) {
          // Each pass undoes the one before: 200 becomes 55, then 200 again.
          cv::bitwise_not(img, img);
          benchmark::ClobberMemory();
        }
      });
  Register(
      "gain",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h);
        for (auto _ : st) {
          img.Gain(0.9, 10);
          benchmark::ClobberMemory();
        }
      },
      [](benchmark::State& st, int w, int h) {
        cv::Mat img = ToMat(Frame(w, h));
        for (auto _ : st) {
          // The -1 keeps the 8-bit type. Passes build on each other and pull the pixels towards
          // 100, where 0.9 * 100 + 10 gives 100 again: 200 goes to 190, then to 181.
          img.convertTo(img, -1, 0.9, 10);
          benchmark::ClobberMemory();
        }
      });
  // Gives names such as "max_filter_r5". The bodies capture r and max by value, since the loops
  // are over by the time they run.
  for (const int r : {1, 5, 10, 25})
    for (const bool max : {true, false})
      Register(
          std::string(max ? "max_filter_r" : "min_filter_r") + std::to_string(r),
          [r, max](benchmark::State& st, int w, int h) {
            TImg img = Frame(w, h);
            for (auto _ : st) {
              if (max)
                img.Dilate(r);
              else
                img.Erode(r);
              benchmark::ClobberMemory();
            }
          },
          [r, max](benchmark::State& st, int w, int h) {
            cv::Mat img = ToMat(Frame(w, h));
            // A radius r means a square of side 2r + 1 around the pixel, so r = 5 gives 11 x 11.
            // It is built once, outside the timing.
            const cv::Mat k =
                cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
            for (auto _ : st) {
              if (max)
                cv::dilate(img, img, k);
              else
                cv::erode(img, img, k);
              benchmark::ClobberMemory();
            }
          });
  Register(
      "contour_points_and_fit",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h), mask;
        // Threshold and tracing run once ahead of the loop, so only sampling and fitting are
        // timed.
        img.ThresholdInto(kLevel, &mask, 0);
        TChainCodeObjects contours;
        TraceImageContours(&mask, contours);
        std::vector<TPoint3D> xyz;
        for (auto _ : st) benchmark::DoNotOptimize(FitContours(contours, xyz));
      },
      [](benchmark::State& st, int w, int h) {
        cv::Mat img = ToMat(Frame(w, h)), mask;
        cv::threshold(img, mask, kLevel - 1, 255, cv::THRESH_BINARY_INV);
        std::vector<std::vector<cv::Point>> contours;
        // RETR_EXTERNAL leaves out the borders of holes, and CHAIN_APPROX_NONE keeps every border
        // pixel instead of only the corners, so the fit gets all the points.
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        for (auto _ : st) benchmark::DoNotOptimize(CvFitContours(contours));
      });
  Register(
      "gain_24bit",
      [](benchmark::State& st, int w, int h) {
        TBmp24 img = ColourFrame(w, h);
        for (auto _ : st) {
          img.Gain(0.9, 10);
          benchmark::ClobberMemory();
        }
      },
      [](benchmark::State& st, int w, int h) {
        cv::Mat img = ToMat(ColourFrame(w, h));
        for (auto _ : st) {
          // The same factor and offset go to each of the three channels.
          img.convertTo(img, -1, 0.9, 10);
          benchmark::ClobberMemory();
        }
      });
  Register(
      "outer_contours",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h), mask;
        img.ThresholdInto(kLevel, &mask, 0);
        TChainCodeObjects contours;
        // The mask is ready before the loop, so this pair times the tracing alone.
        for (auto _ : st) {
          TraceImageContours(&mask, contours);
          benchmark::DoNotOptimize(contours.GetCount());
        }
      },
      [](benchmark::State& st, int w, int h) {
        cv::Mat img = ToMat(Frame(w, h)), mask;
        cv::threshold(img, mask, kLevel - 1, 255, cv::THRESH_BINARY_INV);
        std::vector<std::vector<cv::Point>> contours;
        for (auto _ : st) {
          cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
          benchmark::DoNotOptimize(contours.size());
        }
      });
  // Sampling and the closed-formula fit per contour, beside a plain double
  // fit of the very same points already listed.
  Register(
      "circle_fit_stage",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h), mask;
        img.ThresholdInto(kLevel, &mask, 0);
        TChainCodeObjects contours;
        TraceImageContours(&mask, contours);
        std::vector<TPoint3D> xyz;
        for (auto _ : st) benchmark::DoNotOptimize(FitContoursClosed(contours, xyz));
      },
      [](benchmark::State& st, int w, int h) {
        // This body fills the opencv row but calls nothing of OpenCV. It traces the mask with our
        // own code, so that both sides fit the same contours.
        TImg img = Frame(w, h), mask;
        img.ThresholdInto(kLevel, &mask, 0);
        TChainCodeObjects contours;
        TraceImageContours(&mask, contours);
        TRGBPoints pts;
        std::vector<std::vector<TPoint3D>> lists;
        for (int k = 0; k < contours.GetCount(); ++k) {
          // The same limit as in FitEachContour, so both sides pass over the same short contours.
          if (SampleContourPoints(contours.GetItems()[k], pts, 1) < 3) continue;
          std::vector<TPoint3D> v;
          // The lists are filled before the timing starts, so the sampling counts on our side
          // only. PlainCircleFit reads just x and y, hence the plain 0 for the third value.
          for (int i = 0; i < pts.GetCount(); ++i)
            v.emplace_back(static_cast<float>(pts.GetItems()[i].x),
                           static_cast<float>(pts.GetItems()[i].y), 0.f);
          lists.push_back(std::move(v));
        }
        for (auto _ : st) {
          int fitted = 0;
          for (const auto& v : lists) fitted += PlainCircleFit(v);
          benchmark::DoNotOptimize(fitted);
        }
      });
  // The tags differ, so each body writes and removes a file of its own, though the picture in both
  // is the same.
  Register("load_24bit_bmp", LoadOurs<TBmp24>("ours24l.bmp", ColourFrame),
           LoadCv("cv24l.bmp", ColourFrame, cv::IMREAD_COLOR));
  Register(
      "grey_to_24bit",
      [](benchmark::State& st, int w, int h) {
        const TImg grey = Frame(w, h);
        TBmp24 colour;
        for (auto _ : st) {
          GrayToRgb(colour, grey);
          benchmark::ClobberMemory();
        }
      },
      [](benchmark::State& st, int w, int h) {
        const cv::Mat grey = ToMat(Frame(w, h));
        // Kept across the passes, so only the first one allocates.
        cv::Mat colour;
        for (auto _ : st) {
          cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
          benchmark::ClobberMemory();
        }
      });
  Register(
      "24bit_to_grey",
      [](benchmark::State& st, int w, int h) {
        const TBmp24 colour = ColourFrame(w, h);
        for (auto _ : st) {
          // The grey image is new on every pass, on both sides, so allocating and freeing it is
          // part of the time, unlike in grey_to_24bit.
          TImg grey = RgbToGray(colour);
          benchmark::DoNotOptimize(grey.Rows());
        }
      },
      [](benchmark::State& st, int w, int h) {
        const cv::Mat colour = ToMat(ColourFrame(w, h));
        for (auto _ : st) {
          cv::Mat grey;
          cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
          benchmark::DoNotOptimize(grey.data);
        }
      });
  Register(
      "new_copy",
      [](benchmark::State& st, int w, int h) {
        const TImg img = Frame(w, h);
        for (auto _ : st) {
          TImg copy(img);
          benchmark::DoNotOptimize(copy.Rows());
        }
      },
      [](benchmark::State& st, int w, int h) {
        const cv::Mat img = ToMat(Frame(w, h));
        for (auto _ : st) {
          // clone copies the pixels; a plain assignment of a cv::Mat would only share them.
          cv::Mat copy = img.clone();
          benchmark::DoNotOptimize(copy.data);
        }
      });
  Register(
      "crop",
      [](benchmark::State& st, int w, int h) {
        TImg img = Frame(w, h);
        for (auto _ : st) {
          // The pointer takes over the picture that Crop returns and frees it within the timed
          // pass. The part is the middle half each way: 320 x 240 from (160, 120) for the small
          // frame.
          std::unique_ptr<TImgPic> part(img.Crop(w / 4, h / 4, w / 2, h / 2));
          benchmark::DoNotOptimize(part.get());
        }
      },
      [](benchmark::State& st, int w, int h) {
        const cv::Mat img = ToMat(Frame(w, h));
        for (auto _ : st) {
          // Indexing with a rectangle gives only a view into img, so clone is needed to get a copy
          // to compare with Crop.
          cv::Mat part = img(cv::Rect(w / 4, h / 4, w / 2, h / 2)).clone();
          benchmark::DoNotOptimize(part.data);
        }
      });
  Register(
      "load_grey_bmp",
      [](benchmark::State& st, int w, int h) {
        const std::string name = TempFile("ours.bmp");
        Frame(w, h).SaveToFile(name);
        TImg img;
        for (auto _ : st)
          if (!img.LoadFromFile(name)) st.SkipWithError("load failed");
        std::filesystem::remove(name);
      },
      [](benchmark::State& st, int w, int h) {
        const std::string name = TempFile("cv.bmp");
        // Unlike in the other loading pairs, this side reads a file that OpenCV wrote itself.
        cv::imwrite(name, ToMat(Frame(w, h)));
        for (auto _ : st) {
          cv::Mat img = cv::imread(name, cv::IMREAD_GRAYSCALE);
          if (img.empty()) st.SkipWithError("load failed");
        }
        std::filesystem::remove(name);
      });
  // The same file for both readers.
  Register("load_grey_jpeg", LoadOurs<TImg>("ours.jpg", Frame),
           LoadCv("cv.jpg", Frame, cv::IMREAD_GRAYSCALE));
  // Our save, the same in both rows: it always syncs and renames.
  const auto saveOurs24 = [](benchmark::State& st, int w, int h) {
    TBmp24 img = ColourFrame(w, h);
    const std::string name = TempFile("ours24.bmp");
    for (auto _ : st)
      if (!img.SaveToFile(name)) st.SkipWithError("save failed");
    std::filesystem::remove(name);
  };
  Register(
      "save_24bit_bmp",
      saveOurs24,
      [](benchmark::State& st, int w, int h) {
        const cv::Mat img = ToMat(ColourFrame(w, h));
        const std::string name = TempFile("cv24.bmp");
        for (auto _ : st)
          if (!cv::imwrite(name, img)) st.SkipWithError("save failed");
        std::filesystem::remove(name);
      });
  // The same save with OpenCV's encoder and our safe write: a temporary
  // file in the folder, fsync, rename.
  Register(
      "save_24bit_bmp_synced",
      saveOurs24,
      [](benchmark::State& st, int w, int h) {
        const cv::Mat img = ToMat(ColourFrame(w, h));
        // The temporary name lies in the same folder, as rename can only replace a file within one
        // file system.
        const std::string name = TempFile("cv24s.bmp"), temp = name + ".tmp";
        std::vector<uchar> bytes;
        for (auto _ : st) {
          if (!cv::imencode(".bmp", img, bytes)) st.SkipWithError("encode failed");
          const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          // The tests stop at the first failure, and a short write counts as one. fsync has to
          // come before the rename, or a crash could leave the final name on data that never
          // reached the disk.
          const bool ok = fd >= 0 &&
                          ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                          ::fsync(fd) == 0;
          if (fd >= 0) ::close(fd);
          // The rename is tried only after a full, synced write, and replaces the previous pass's
          // file in one step.
          if (!ok || ::rename(temp.c_str(), name.c_str()) != 0) st.SkipWithError("write failed");
        }
        std::filesystem::remove(name);
      });
  Register(
      "frame_pipeline",
      [](benchmark::State& st, int w, int h) {
        const TImg img = Frame(w, h);
        TImg mask;
        TChainCodeObjects contours;
        std::vector<TPoint3D> xyz;
        int fitted = 0;
        for (auto _ : st) {
          // img is a const object, so the cast holds only as long as ThresholdInto leaves its own
          // image unchanged.
          const_cast<TImg&>(img).ThresholdInto(kLevel, &mask, 0);
          TraceImageContours(&mask, contours);
          fitted = FitContours(contours, xyz);
          benchmark::DoNotOptimize(fitted);
        }
        // The counters show the last pass; the frame never changes, so they describe the workload
        // and let the two sides be compared.
        st.counters["contours"] = contours.GetCount();
        st.counters["fitted"] = fitted;
      },
      [](benchmark::State& st, int w, int h) {
        const cv::Mat img = ToMat(Frame(w, h));
        cv::Mat mask;
        std::vector<std::vector<cv::Point>> contours;
        int fitted = 0;
        for (auto _ : st) {
          cv::threshold(img, mask, kLevel - 1, 255, cv::THRESH_BINARY_INV);
          cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
          fitted = CvFitContours(contours);
          benchmark::DoNotOptimize(fitted);
        }
        st.counters["contours"] = static_cast<double>(contours.size());
        st.counters["fitted"] = fitted;
      });
}

// The console report, then the table of ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the library also reports mean, median and deviation here. They must stay
      // out, or a small deviation would pass for the best time.
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
      // The name as registered, the same for all repetitions, so they share one entry that matches
      // Rows().
      const std::string name = run.run_name.function_name;
      // Wall time per iteration in the benchmark's unit. Register sets microseconds, which the
      // table's heading relies on.
      const double t = run.GetAdjustedRealTime();
      const auto at = FTimes.find(name);
      if (at == FTimes.end()) {
        FTimes[name] = t;
      } else if (t < at->second) {
        at->second = t;  // the best of the repetitions: the least disturbed
      }
    }
  }
  void PrintTable() const {
    std::printf("\n%-24s %11s %12s %12s %7s\n", "work", "size", "ours (us)", "opencv (us)",
                "ratio");
    for (const std::string& name : Rows()) {
      // "/ours/" is six characters long: in "invert/ours/640/480" it starts at 6, so the work is
      // "invert" and the size, from 12 on, "640/480". The partner is then "invert/opencv/640/480".
      const size_t a = name.find("/ours/");
      const std::string work = name.substr(0, a), size = name.substr(a + 6);
      const auto ours = FTimes.find(name), cv = FTimes.find(work + "/opencv/" + size);
      // A filter on the command line or an error can leave one side without a time; such a pair
      // gets no line.
      if (ours == FTimes.end() || cv == FTimes.end() || cv->second <= 0) continue;
      std::printf("%-24s %11s %12.1f %12.1f %7.2f\n", work.c_str(), size.c_str(), ours->second,
                  cv->second, ours->second / cv->second);
    }
  }

 private:
  // The least time seen so far, keyed by the full benchmark name of either side.
  std::map<std::string, double> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  // Initialize takes out the flags it knows, so whatever is left over is a mistake and ends the
  // program before any run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
