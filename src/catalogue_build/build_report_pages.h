#pragma once
// The build's report at its end, after "  So das war's...": the notices of every phase once
// more, all together, headed by their count, a page at a time until RETURN. Nothing is shown
// when there are none, so that such a build ends as ever.
void ShowBuildReport();
