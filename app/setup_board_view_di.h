#pragma once

// Registers what the board's views need beside the disk caches and the
// support layer: the clock, the queue store, layouts, banner pictures, the
// columns' background sampler and what the home screen follows. None of
// them talks to a backend, so tools that show documents from disk register
// the same.
void setupBoardViewDI();
