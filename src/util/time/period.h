// A half-open range [begin, end) of dates or date-times; null when end is not after begin.
#pragma once

#include <algorithm>

namespace prj {

// Stores two end points as given, even reversed ones, and leaves it to the queries to treat such a
// range as null. Step supplies the smallest distance between points and the type used for
// shifting.
template <class Point, class Step>
class period {
public:
    period(const Point& begin, const Point& end) : m_Begin(begin), m_End(end) {}

    const Point& begin() const { return m_Begin; }
    const Point& end() const { return m_End; }
    // The last point inside: end less the smallest step.
    Point last() const { return m_End - Step::unit(); }

    bool is_null() const { return !(m_Begin < m_End); }
    bool contains(const Point& t) const { return m_Begin <= t && t < m_End; }
    bool contains(const period& q) const {
        return !is_null() && !q.is_null() && m_Begin <= q.m_Begin && q.m_End <= m_End;
    }
    bool intersects(const period& q) const {
        return !is_null() && !q.is_null() && q.m_Begin < m_End && m_Begin < q.m_End;
    }
    bool is_adjacent(const period& q) const {
        // The extra comparison keeps two empty periods at the same point from counting as
        // adjacent.
        return (m_Begin < q.m_End && m_End == q.m_Begin) || (q.m_Begin < m_End && q.m_End == m_Begin);
    }
    bool is_before(const Point& t) const { return !is_null() && t >= m_End; }
    bool begins_before(const Point& t) const { return !is_null() && m_Begin < t; }

    period intersection(const period& q) const {
        const period cut(std::max(m_Begin, q.m_Begin), std::min(m_End, q.m_End));
        // Without overlap the result is an empty period at this one's begin: [1, 5) with [5, 9)
        // gives [1, 1).
        return cut.is_null() ? period(m_Begin, m_Begin) : cut;
    }
    period merge(const period& q) const {
        // Touching periods share no point, so merging [1, 5) with [5, 9) gives an empty period.
        if (intersection(q).is_null()) return period(m_Begin, m_Begin);
        return span(q);
    }
    period span(const period& q) const {
        // Covers any gap between the two as well: [1, 3) and [7, 9) give [1, 9).
        return period(std::min(m_Begin, q.m_Begin), std::max(m_End, q.m_End));
    }
    void shift(const typename Step::type& by) {
        m_Begin = m_Begin + by;
        m_End = m_End + by;
    }
    bool operator==(const period& q) const { return m_Begin == q.m_Begin && m_End == q.m_End; }

private:
    Point m_Begin;
    Point m_End;
};

}  // namespace prj
