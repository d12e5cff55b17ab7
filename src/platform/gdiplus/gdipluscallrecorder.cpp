/*
 * Recorders form a stack through mPrevious. Constructing one makes it the listener, and destroying
 * it hands listening back to the one it replaced, so nested recorders must end in reverse order.
 */
#include "gdipluscallrecorder.h"

GdipCallRecorder* GdipCallRecorder::sActive = nullptr;

GdipCallRecorder::GdipCallRecorder()
    : mPrevious(sActive)
{
    sActive = this;
}

GdipCallRecorder::~GdipCallRecorder()
{
    sActive = mPrevious;
}

QStringList GdipCallRecorder::CallsTo(const QString& function) const
{
    // The '(' keeps one name from matching a longer one: "GdipDrawLine" does not match
    // "GdipDrawLinesI(...)".
    const QString prefix = function + QLatin1Char('(');
    QStringList calls;
    for (const QString& call : mCalls) {
        if (call.startsWith(prefix))
            calls.append(call);
    }
    return calls;
}
