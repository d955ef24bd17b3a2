#pragma once
// Exit statuses beyond those every job has (0, 1, 130), as a job's outcome
// gives them to a command.
constexpr int STATUS_REFUSED = 2;       // not understood, or a write not confirmed or refused
constexpr int STATUS_UNTRUSTED = 3;     // a dump that can not be trusted, kept beside
constexpr int STATUS_FAILED_CHECK = 4;  // a list calls it bad, or the read-back differs
