// An exported class without data or behaviour, kept for callers that link against it.
#ifndef TNV_API_CQUOTES_H_
#define TNV_API_CQUOTES_H_

class CQuotes {
 public:
  CQuotes();
  CQuotes& operator=(const CQuotes& other);
};

#endif  // TNV_API_CQUOTES_H_
