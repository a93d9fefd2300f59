// The small circle beside a sender: a picture when one loads, else initials.

import { useState } from 'react';
import type { Contact } from '../workspace/types';
import { avatarColor, avatarInitials, avatarPicture } from './avatarRules';

export type AvatarSize = 'xs' | 'sm' | 'md' | 'lg';

const sizes: Record<AvatarSize, { box: number; text: number }> = {
  xs: { box: 16, text: 8 },
  sm: { box: 28, text: 10 },
  md: { box: 36, text: 12 },
  lg: { box: 44, text: 14 },
};

export interface AvatarProps {
  name: string;
  email: string;
  avatar?: string;
  contacts?: Contact[];
  size?: AvatarSize;
  className?: string;
}

export function Avatar({
  name,
  email,
  avatar,
  contacts,
  size = 'sm',
  className = '',
}: AvatarProps) {
  // The failure is remembered per picture, so a different sender tries its own.
  const [failedPicture, setFailedPicture] = useState<string | undefined>(undefined);
  const color = avatarColor(email || name || 'default');
  const picture = avatarPicture(email, avatar, contacts);
  const { box, text } = sizes[size] ?? sizes.sm;
  const label = name || email;

  if (picture && picture !== failedPicture) {
    return (
      <div
        className={'relative shrink-0 overflow-hidden rounded-full ' + className}
        style={{ width: box, height: box, backgroundColor: color + '22' }}
      >
        <img
          src={picture}
          alt={label}
          loading="lazy"
          referrerPolicy="no-referrer"
          onError={() => setFailedPicture(picture)}
          className="h-full w-full rounded-full object-cover"
          style={{ padding: 2 }}
        />
      </div>
    );
  }
  return (
    <div
      title={label + ' <' + email + '>'}
      className={
        'flex shrink-0 items-center justify-center rounded-full font-bold text-white ' + className
      }
      style={{ width: box, height: box, backgroundColor: color, fontSize: text }}
    >
      {avatarInitials(name, email)}
    </div>
  );
}

export default Avatar;
