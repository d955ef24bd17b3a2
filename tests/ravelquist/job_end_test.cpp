#include "ravelquist/link/job_end.h"

#include <gtest/gtest.h>

#include "fake_line.h"

// An interrupt that came after a job's last look ends the program once the
// job's report is made; a job that ended otherwise keeps its own end.
TEST(EndJob, AnInterruptAfterTheLastLookEndsTheRun) {
  fake::reset();
  EXPECT_EQ(end_job(JobEnd::done), JobEnd::done);
  fake::interrupt_at(0);
  EXPECT_EQ(end_job(JobEnd::done), JobEnd::interrupted);
  EXPECT_EQ(end_job(JobEnd::reader_gone), JobEnd::reader_gone);
  EXPECT_EQ(exit_status(end_job(JobEnd::done)), 130);
}
