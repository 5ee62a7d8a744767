#pragma once
// The picture of the Word and Excel reports and its way to the outside
// application: a bitmap on the clipboard. The reports themselves are
// TSolidObjVcl::WordOut and TSolidObjVcl::ExcelOut (reports.cpp).
#include <memory>
#include <string>
#include <vector>

#include "geometry/document/imgviewseam.h"
#include "geometry/document/solidobj.h"
#include "platform/vcl/graphics.h"

// The features' picture, width pixels wide: the view's calibrated picture
// of its whole range (with a margin of 5 % of its larger side when the view
// does not show its background, so nothing drawn at the edge of the
// features' box is cut) when a view is given and can draw one, else the
// document drawn on a white square framed in black through a projection of
// the document's extent (a flat axis gets an extent of 0.5).
std::unique_ptr<TBitmap> MakeReportPicture(TSolidObj* doc, TImgViewSeam* view, int width);

// Puts the bitmap on the application's clipboard as a picture; false (the
// clipboard unchanged) without a GUI application or a picture.
bool PutBitmapOnClipboard(const TBitmap* bitmap);

// The value columns of the Excel report: the value names of the features
// in order of first appearance, names that differ only in letter case
// counted as one (the first form met). A feature with two values of one
// name (a rectangle's two supplementary angles) gives that name a second
// column, so no value overwrites another.
std::vector<std::string> ReportValueNames(TSolidObj* doc);
// The column (position in names) of each value of feature f: its n-th value
// of a name goes to the n-th column of that name; -1 where there is none.
std::vector<int> ReportValueColumns(TSolid* f, const std::vector<std::string>& names);
// Value j of feature f as the results tree and the Word report show it:
// the number of the feature's value text (GetValueText) at the value's full
// precision, so a sheet cell has the unit and convention of the text
// (degrees where the text shows degrees, an angle in the text's range). The
// value is matched to the shown number as it stands, in degrees from
// radians, or a turn off; where none matches, the shown number itself; a
// text without a number leaves the value as it is.
double ReportShownValue(TSolid* f, int j);

// The position of the nth (from 0) entry of name in names by the same
// comparison; -1 when absent.
int FindReportValueName(const std::vector<std::string>& names, const std::string& name, int nth = 0);
