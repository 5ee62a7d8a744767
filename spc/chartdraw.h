#pragma once
// Control chart drawing on any canvas (screen picture, saved picture or
// printed page) through a world drawing context: the attributes chart
// (P, Pn, U, C), the Pareto chart and one panel of a variables chart. Each
// function sets the view's world box itself (sample numbers along x,
// values along y); the caller sets the view's screen rectangle to the
// chart's place first. Nothing is drawn for an empty list.
#include <string>

#include "core/draw/projection.h"
#include "core/draw/worldcanvas.h"
#include "spc/attrchart.h"
#include "spc/chartdata.h"

void DrawCounterChart(TWorldCanvas& canvas, TG3DMat& view, TCounterChartData& data);
void DrawParetoChart(TWorldCanvas& canvas, TG3DMat& view, TCounterChartData& data,
                     TColor barColor, TBrushStyle barStyle, bool textMarks, int penSize);
// upper: the X panel (subgroup centres, entry 0 of the lines); else the
// spread panel (subgroup spreads, entry 1).
void DrawNumberChart(TWorldCanvas& canvas, TG3DMat& view, TNumberChartData& data, bool upper);
// Ticks and labels of the view's window (values in the feature's format),
// then its frame.
void DrawNumberAxes(TWorldCanvas& canvas, int xDivisions, int yDivisions, int tick,
                    const TFeature& feature);

// A share as the Pareto chart labels it: "(12.50%)".
std::string FormatShare(double percent);

// Largest (from -1e10) and smallest (from 1e10) entry of a list.
float GetListMax(const TMapArr<float>& list);
float GetListMin(const TMapArr<float>& list);
