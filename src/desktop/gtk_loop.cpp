#include "desktop/gtk_loop.hpp"

#include <glib.h>

namespace desktop {
namespace {

using Task = std::function<void()>;

gboolean RunQueuedTask(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void DeleteQueuedTask(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

GtkLoop& GtkLoop::Instance() {
  // Never destroyed: threads may still hand work over while the process exits.
  static GtkLoop* const loop = new GtkLoop();
  return *loop;
}

void GtkLoop::Run(const Work& work) {
  std::unique_lock lock(mu_);
  if (OwnedByThisThread()) {
    // Called from GTK work or a signal handler: nest a loop of our own.
    lock.unlock();
    RunHere(work);
    return;
  }
  changed_.wait(lock, [this] {
    return owner_ == Owner::kNone || (owner_ == Owner::kMainLoop && !stopping_);
  });
  if (owner_ == Owner::kMainLoop) {
    HandOver(work, lock);
    return;
  }
  owner_ = Owner::kThread;
  owner_thread_ = std::this_thread::get_id();
  lock.unlock();
  RunHere(work);
  lock.lock();
  owner_ = Owner::kNone;
  owner_thread_ = std::thread::id();
  changed_.notify_all();
}

void GtkLoop::RunSync(const std::function<void()>& fn) {
  Run([&fn](const std::function<void()>& done) {
    fn();
    done();
  });
}

void GtkLoop::RunMainLoop(const std::function<void()>& on_start,
                          const std::function<void()>& on_stop) {
  {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [this] { return owner_ == Owner::kNone; });
    owner_ = Owner::kMainLoop;
    owner_thread_ = std::this_thread::get_id();
    quit_ = false;
  }
  on_start();
  while (!quit_) g_main_context_iteration(nullptr, TRUE);
  on_stop();

  std::unique_lock lock(mu_);
  stopping_ = true;
  while (handed_over_ > 0) {
    lock.unlock();
    g_main_context_iteration(nullptr, TRUE);
    lock.lock();
  }
  stopping_ = false;
  owner_ = Owner::kNone;
  owner_thread_ = std::thread::id();
  changed_.notify_all();
}

void GtkLoop::Quit() {
  std::lock_guard lock(mu_);
  if (owner_ != Owner::kMainLoop) return;
  quit_ = true;
  g_main_context_wakeup(nullptr);
}

void GtkLoop::RunHere(const Work& work) {
  bool finished = false;
  work([&finished] { finished = true; });
  while (!finished) g_main_context_iteration(nullptr, TRUE);
}

void GtkLoop::HandOver(const Work& work, std::unique_lock<std::mutex>& lock) {
  bool finished = false;
  auto done = [this, &finished] {
    std::lock_guard done_lock(mu_);
    finished = true;
    --handed_over_;
    changed_.notify_all();
  };
  ++handed_over_;
  g_idle_add_full(G_PRIORITY_DEFAULT, RunQueuedTask, new Task([&work, done] { work(done); }),
                  DeleteQueuedTask);
  changed_.wait(lock, [&finished] { return finished; });
}

bool GtkLoop::OwnedByThisThread() const {
  return owner_ != Owner::kNone && owner_thread_ == std::this_thread::get_id();
}

}  // namespace desktop
