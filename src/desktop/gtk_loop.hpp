#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace desktop {

// Keeps all use of GTK on one thread at a time. While RunMainLoop runs, work from
// other threads is handed to the loop's thread and waited for; when no main loop
// runs, the calling thread takes GTK for itself and iterates a loop of its own
// until its work is done. Only GLib is used here, so it works without a display.
class GtkLoop {
 public:
  // Work begins on the GTK thread and calls `done` there exactly once when it has
  // finished, at once or later from a signal handler (a dialog's response).
  using Work = std::function<void(std::function<void()> done)>;

  // The loop shared by the whole process (GTK itself is process-wide).
  static GtkLoop& Instance();

  // Runs `work` on the GTK thread and returns once it has called `done`.
  void Run(const Work& work);

  // Runs `fn` on the GTK thread and waits for it.
  void RunSync(const std::function<void()>& fn);

  // Runs the main loop on the calling thread: `on_start` first, then events until
  // Quit(), then `on_stop`; work handed over before the end still completes.
  void RunMainLoop(const std::function<void()>& on_start, const std::function<void()>& on_stop);

  // Ends RunMainLoop. Safe from any thread; not lost when called before the loop
  // has started iterating; nothing happens when no main loop runs.
  void Quit();

 private:
  enum class Owner { kNone, kThread, kMainLoop };

  // Runs `work` on this thread, iterating the default context until it is done.
  static void RunHere(const Work& work);
  void HandOver(const Work& work, std::unique_lock<std::mutex>& lock);
  bool OwnedByThisThread() const;

  std::mutex mu_;
  std::condition_variable changed_;
  Owner owner_ = Owner::kNone;
  std::thread::id owner_thread_;
  bool stopping_ = false;  // the main loop has quit and only drains handed-over work
  int handed_over_ = 0;    // handed-over work not yet done
  std::atomic<bool> quit_{false};
};

}  // namespace desktop
