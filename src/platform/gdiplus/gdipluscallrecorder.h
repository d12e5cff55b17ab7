#pragma once

#include <QStringList>

// Keeps a line of text for every flat-API call made while it exists, so that a test can see
// exactly what a caller handed over, including calls that failed. A line names the function
// and its arguments without the handles, for example
//   GdipCreatePen1(#ff79889a, 2, UnitWorld)
//   GdipDrawRectangleI(0, 0, 9, 9)
//   GdipDrawLinesI([(0,0) (9,4)], 2)
//   GdipSetPenDashArray([2 7], 2)
// Colours read #aarrggbb, reals in their shortest exact form. One recorder listens at a time:
// a new one takes over until it is destroyed, then the previous one listens again.
class GdipCallRecorder {
public:
    GdipCallRecorder();
    ~GdipCallRecorder();
    GdipCallRecorder(const GdipCallRecorder&) = delete;
    GdipCallRecorder& operator=(const GdipCallRecorder&) = delete;

    const QStringList& Calls() const { return mCalls; }
    // The calls of one function, in order.
    QStringList CallsTo(const QString& function) const;
    void Clear() { mCalls.clear(); }

    // The recorder that is listening, or null.
    static GdipCallRecorder* Active() { return sActive; }
    void Append(const QString& call) { mCalls.append(call); }

private:
    QStringList mCalls;
    GdipCallRecorder* mPrevious;
    static GdipCallRecorder* sActive;
};
