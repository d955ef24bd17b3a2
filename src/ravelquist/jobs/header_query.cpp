/*
 * Requests the header, parses the reply and passes on its lines; an ending other than done returns
 * early, with the header left at its defaults.
 */
#include "ravelquist/jobs/header_query.h"

HeaderQuery query_header(ReaderLine &line, JobEvents &events) {
  HeaderQuery query;
  CollectedReply reply;
  query.end = request_header(line, events, reply);
  if (query.end == JobEnd::interrupted) {
    events.say(LineKind::interrupted, header_interrupted_line());
  }
  if (query.end != JobEnd::done) return query;
  query.header = read_cartridge_header(reply);
  if (!query.header.answered()) events.say(LineKind::before_job, no_answer_line(line));
  for (const std::string &shown : query.header.shown) events.say(LineKind::header, shown);
  return query;
}
